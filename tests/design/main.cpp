// The design-time tests: Qt Test classes driving the real widgets on the offscreen platform.
// Each class is one CTest entry: `qz_design_tests NAME [Qt Test options]`; without a name every
// class runs.
#include <QApplication>
#include <QTest>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "design/DesignTestSupport.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string only;
  std::vector<char*> args{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (only.empty() && argv[i][0] != '-')
      only = argv[i];
    else
      args.push_back(argv[i]);
  }
  int failed = 0, ran = 0;
  for (const auto& [name, make] : qz::test::Suites()) {
    if (!only.empty() && only != name) continue;
    std::unique_ptr<QObject> suite = make();
    failed += QTest::qExec(suite.get(), static_cast<int>(args.size()), args.data());
    ++ran;
  }
  if (ran == 0) {
    std::fprintf(stderr, "no test class named %s\n", only.c_str());
    return 2;
  }
  return failed == 0 ? 0 : 1;
}
