// qz_designer: the design-time host. Without options it opens the main window; the options
// script it for headless use (see Usage).
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "DERViewer.h"
#include "MainWindow.h"
#include "ObjectInspector.h"
#include "Screenshot.h"
#include "design/QZDesignIntf.h"
#include "design/QZQtViews.h"
#include "design/QZRegister.h"
#include "framework/Application.h"

namespace {

// Goes to standard output for --help and to standard error from Usage. An option added to Parse
// needs its line here too.
const char* const kUsage =
    // clang-format off
    "usage: qz_designer [options]\n"
    "  --list-palette          print the palette page, then its classes, and exit\n"
    "  --list-editors          print the editor registrations (type, class, property, editor)\n"
    "  --form FILE             open a form file\n"
    "  --add CLASS             drop a component of CLASS on the form (repeatable)\n"
    "  --set NAME.PROP=VALUE   type VALUE into that property, as in the inspector (repeatable)\n"
    "  --edit NAME.PROPERTY    open that property's editor (NAME.About: the About box); without\n"
    "                          a display only together with --screenshot\n"
    "  --der FILE              open the DER viewer on a DER or PEM file\n"
    "  --save FILE             save the form and exit\n"
    // clang-format on
    "  --screenshot FILE       write the main window (or the open editor) to a PNG and exit\n";

// An empty string means the option was not given, so --form= counts as no form. The two lists keep
// command-line order, but main runs the additions before the settings however they were mixed.
struct Options {
  bool listPalette = false, listEditors = false;
  std::string form, edit, der, save, screenshot;
  std::vector<std::string> add, set;
};

// Status 2 marks a wrong command line, against 1 from Fail for work that went wrong.
[[noreturn]] void Usage(const std::string& message) {
  std::cerr << "qz_designer: " << message << "\n" << kUsage;
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i], value;
    bool hasValue = false;
    // Splits at the first '=' only, so --set=Cipher1.Key=a=b gives arg --set and value
    // Cipher1.Key=a=b. A separate value such as Cipher1.Key=x is consumed by take instead.
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasValue = true;
    }
    // The attached value wins, even when empty; otherwise the next argument is consumed by moving
    // the loop's own i. That argument is taken whatever it looks like: --form --save opens a form
    // named --save.
    auto take = [&]() -> std::string {
      if (hasValue) return value;
      if (i + 1 >= argc) Usage("option " + arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (arg == "--list-palette" && !hasValue) {
      o.listPalette = true;
    } else if (arg == "--list-editors" && !hasValue) {
      o.listEditors = true;
    } else if (arg == "--form") {
      o.form = take();
    } else if (arg == "--add") {
      o.add.push_back(take());
    } else if (arg == "--set") {
      o.set.push_back(take());
    } else if (arg == "--edit") {
      o.edit = take();
    } else if (arg == "--der") {
      o.der = take();
    } else if (arg == "--save") {
      o.save = take();
    } else if (arg == "--screenshot") {
      o.screenshot = take();
    } else {
      Usage("unknown option " + arg);
    }
  }
  if (!o.edit.empty() && o.edit.find('.') == std::string::npos) Usage("--edit needs NAME.PROPERTY, not " + o.edit);
  for (const std::string& s : o.set) {
    // The first dot and the first '=' count, so the value may hold both: A.B=1.5 has dot 1 and eq
    // 3 and passes, while A=1.5 has eq 1 before dot 3 and is refused.
    const size_t dot = s.find('.'), eq = s.find('=');
    if (dot == std::string::npos || eq == std::string::npos || eq < dot) Usage("--set needs NAME.PROP=VALUE, not " + s);
  }
  return o;
}

int Fail(const std::string& message) {
  std::cerr << "qz_designer: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  qz::Register();
  // The listings end the run before QApplication is built, so they work without a display; the
  // other options are parsed but ignored.
  if (o.listPalette || o.listEditors) {
    if (o.listPalette)
      for (const qz::TPaletteRegistration& page : qz::PalettePages()) {
        std::cout << page.Page << "\n";
        for (const std::string& c : page.ClassNames) std::cout << c << "\n";
      }
    if (o.listEditors) {
      auto any = [](const std::string& s) { return s.empty() ? std::string("*") : s; };
      for (const qz::TComponentEditorRegistration& r : qz::ComponentEditorRegistrations())
        std::cout << "component\t" << r.ClassName << "\t*\t" << r.EditorName << "\n";
      for (const qz::TPropertyEditorRegistration& r : qz::PropertyEditorRegistrations())
        std::cout << r.PropertyType << "\t" << any(r.ClassName) << "\t" << any(r.PropertyName) << "\t" << r.EditorName
                  << "\n";
    }
    return std::cout.good() ? 0 : 1;
  }
  // Scripted runs need no display.
  const bool headless = !o.save.empty() || !o.screenshot.empty();
  // Qt chooses its platform plugin when QApplication is constructed, so the variable must be set
  // before that. A platform or display the caller has set is left as it is.
  if (headless && !std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

  QApplication app(argc, argv);
  qz::SetProcessMessagesHook([] { QApplication::processEvents(); });
  if (headless)
    qz::SetErrorMessageHandler([](QWidget*, const std::string& text) { std::cerr << "qz_designer: " << text << "\n"; });
  // A dialog shown where nobody can answer it would wait for ever.
  const QString platform = QGuiApplication::platformName();
  const bool noDisplay = platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
  // With --screenshot the dialog is painted rather than run, so it needs nobody to answer it.
  if (!o.edit.empty() && o.screenshot.empty() && noDisplay)
    Usage("--edit opens a dialog, which needs a display; use --set NAME.PROP=VALUE or add --screenshot");
  if (noDisplay)
    qz::SetErrorMessageHandler([](QWidget*, const std::string& text) { std::cerr << "qz_designer: " << text << "\n"; });
  // A person's session remembers its recent files; a scripted one leaves no trace.
  if (!noDisplay && !headless) {
    // AppConfigLocation is built from these two names, so they must be set before the path is
    // asked for.
    QApplication::setOrganizationName(QStringLiteral("QZ"));
    QApplication::setApplicationName(QStringLiteral("qz_designer"));
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (!dir.isEmpty() && QDir().mkpath(dir))
      qz::TMainWindow::SetSettingsFile(qz::FromQ(dir + QStringLiteral("/designer.ini")));
  }
  qz::TMainWindow window;
  try {
    // Order matters from here on: the form is opened first, so that components are added to it,
    // and the settings come after, so that they can name components just added.
    if (!o.form.empty()) window.OpenForm(o.form);
    for (const std::string& cls : o.add) window.Select(window.AddComponent(cls));
    for (const std::string& s : o.set) {
      // Parse has made sure that dot comes before eq, so the lengths cannot wrap. Cipher1.Key=a=b
      // has dot 7 and eq 11: the name is Cipher1, the property the 3 characters Key, the value
      // a=b.
      const size_t dot = s.find('.'), eq = s.find('=');
      const std::string name = s.substr(0, dot), propName = s.substr(dot + 1, eq - dot - 1), value = s.substr(eq + 1);
      // Looked up anew for each setting: after one that changes a component's Name, the later ones
      // must use the new name.
      qz::TComponent* c = window.Form().Find(name);
      if (!c) return Fail("no component named " + name);
      const qz::TPropInfo* p = c->ClassType().FindProperty(propName);
      if (!p) return Fail(c->ClassName() + " has no published property " + propName);
      std::unique_ptr<qz::TPropertyEditor> editor = qz::CreatePropertyEditor(*c, *p);
      // Raises when the value is refused, which ends the run through the catch below before
      // anything is saved or pictured.
      qz::SetPropertyText(*editor, &window.Form().Root(), value);
    }
    if (!o.der.empty()) window.DERViewer().OpenFile(o.der);

    if (!o.edit.empty()) {
      const size_t dot = o.edit.find('.');
      const std::string name = o.edit.substr(0, dot), propName = o.edit.substr(dot + 1);
      qz::TComponent* c = window.Form().Find(name);
      if (!c) return Fail("no component named " + name);
      const qz::TPropInfo* p = c->ClassType().FindProperty(propName);
      if (!p) return Fail(c->ClassName() + " has no published property " + propName);
      std::unique_ptr<qz::TPropertyEditor> editor = qz::CreatePropertyEditor(*c, *p);
      if (!(editor->GetAttributes() & qz::paDialog)) return Fail(o.edit + " has no editor dialog");
      if (!o.screenshot.empty()) {
        // Built but not run, then painted; the run ends here, before --save is looked at.
        std::unique_ptr<QDialog> dialog = editor->CreateDialog(&window);
        if (!dialog) return Fail(o.edit + " has no editor dialog");
        qz::SaveScreenshot(*dialog, o.screenshot);
        return 0;
      }
      editor->Edit(&window);
    }
    // Comes before the main screenshot and returns, so with both options the form file is what
    // gets written.
    if (!o.save.empty()) {
      window.SaveForm(o.save);
      return 0;
    }
    if (!o.screenshot.empty()) {
      if (!o.der.empty())
        qz::SaveScreenshot(window.DERViewer(), o.screenshot);
      else
        qz::SaveScreenshot(window, o.screenshot);
      return 0;
    }
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  window.show();
  if (!o.der.empty()) window.DERViewer().show();
  return app.exec();
}
