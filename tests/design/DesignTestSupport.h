// Helpers of the design-time tests: the registry of Qt Test classes, answering the modal
// message boxes the editors raise, and a scratch directory.
#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qz::test {

using SuiteFactory = std::function<std::unique_ptr<QObject>()>;
std::map<std::string, SuiteFactory>& Suites();

template <typename T>
struct RegisterSuite {
  explicit RegisterSuite(const char* name) {
    Suites()[name] = [] { return std::unique_ptr<QObject>(new T); };
  }
};

// Runs `action`; every modal message box that opens meanwhile is read and closed with its OK
// button. Returns the texts shown, in order. A box with more than one button fails the test
// through `buttonsOk`.
struct Messages {
  std::vector<QString> texts;
  bool singleOkButton = true;
};
Messages CollectMessages(const std::function<void()>& action);

// Runs `action`, which opens a modal dialog (an editor's Edit); `handler` gets that dialog once
// it is shown and must close it. Message boxes opened meanwhile are answered as above.
Messages WithModalDialog(const std::function<void()>& action, const std::function<void(QWidget*)>& handler);

// The bytes of a file ("" when it cannot be read).
std::string Slurp(const std::string& Path);

// A file of the tests' own data (tests/design/data).
std::string DataFile(const char* Name);

}  // namespace qz::test
