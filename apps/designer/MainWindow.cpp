#include "MainWindow.h"

#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "DERViewer.h"
#include "ObjectInspector.h"
#include "der/QZDER.h"
#include "design/QZDesignIntf.h"
#include "design/QZDialogs.h"
#include "design/QZQtViews.h"
#include "design/QZRegister.h"

namespace qz {

namespace {
constexpr int kComponentRole = Qt::UserRole + 1;

// "TQZ_DESCryptography" → "DES", "TQZ_DigestSHA1" → "SHA1": what the icon shows.
QString ShortName(const std::string& cls) {
  std::string s = cls.rfind("TQZ_", 0) == 0 ? cls.substr(4) : cls;
  for (const char* cut : {"Cryptography", "Coding", "Generator", "Certificate"}) {
    const size_t at = s.find(cut);
    if (at != std::string::npos && at > 0) s.erase(at);
  }
  if (s.rfind("Digest", 0) == 0 && s.size() > 6) s = s.substr(6);
  return ToQ(s);
}
}  // namespace

QIcon ComponentIcon(const std::string& ClassName) {
  QPixmap pm(48, 48);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const uint32_t h = static_cast<uint32_t>(qHash(ToQ(ClassName)));
  p.setBrush(QColor::fromHsv(static_cast<int>(h % 360), 110, 200));
  p.setPen(QPen(QColor(60, 60, 60), 1.5));
  p.drawRoundedRect(QRectF(2, 2, 44, 44), 8, 8);
  QFont f = p.font();
  f.setBold(true);
  const QString text = ShortName(ClassName);
  f.setPixelSize(text.size() <= 3 ? 16 : text.size() <= 5 ? 11 : 8);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(QRect(2, 2, 44, 44), Qt::AlignCenter | Qt::TextWordWrap, text);
  return QIcon(pm);
}

TMainWindow::TMainWindow() {
  Register();
  resize(900, 560);
  BuildMenus();
  BuildPalette();
  auto* split = new QSplitter(this);
  formArea_ = new QListWidget(split);
  formArea_->setViewMode(QListView::IconMode);
  formArea_->setIconSize(QSize(48, 48));
  formArea_->setGridSize(QSize(150, 80));
  formArea_->setMovement(QListView::Static);
  formArea_->setResizeMode(QListView::Adjust);
  formArea_->setWordWrap(true);
  inspector_ = new TObjectInspector(split);
  split->addWidget(formArea_);
  split->addWidget(inspector_);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  setCentralWidget(split);
  statusBar();

  connect(formArea_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem*, QListWidgetItem*) {
    inspector_->SetComponent(Selected() ? Selected() : &form_.Root(), &form_.Root());
  });
  connect(formArea_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
    if (TComponent* c = Selected()) Report([this, c] { EditComponent(c); });
  });
  inspector_->OnModified = [this](const std::string&) {
    // A rename shows in the form at once.
    for (int i = 0; i < formArea_->count(); ++i) {
      QListWidgetItem* item = formArea_->item(i);
      auto* c = static_cast<TComponent*>(item->data(kComponentRole).value<void*>());
      item->setText(ToQ(c->GetName()));
    }
    UpdateTitle();
  };
  ReloadForm();
}

TMainWindow::~TMainWindow() {
  // The inspector's editors refer to the form's components.
  inspector_->SetComponent(nullptr, nullptr);
}

void TMainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&New"), QKeySequence::New, this, [this] { NewForm(); });
  file->addAction(QStringLiteral("&Open..."), QKeySequence::Open, this, [this] {
    const std::string name = ChooseFile(this, false, "Form files (*.qzf)|*.qzf|All files (*.*)|*.*");
    if (!name.empty()) Report([&] { OpenForm(name); });
  });
  file->addAction(QStringLiteral("&Save"), QKeySequence::Save, this, [this] {
    std::string name = fileName_;
    if (name.empty()) name = ChooseFile(this, true, "Form files (*.qzf)|*.qzf|All files (*.*)|*.*", "qzf");
    if (!name.empty()) Report([&] { SaveForm(name); });
  });
  file->addAction(QStringLiteral("Save &As..."), QKeySequence::SaveAs, this, [this] {
    const std::string name = ChooseFile(this, true, "Form files (*.qzf)|*.qzf|All files (*.*)|*.*", "qzf");
    if (!name.empty()) Report([&] { SaveForm(name); });
  });
  file->addSeparator();
  file->addAction(QStringLiteral("Open &DER/PEM..."), this, [this] {
    const std::string name = ChooseFile(this, false, "DER or PEM files (*.der *.pem *.crt *.cer)|*.der *.pem *.crt *.cer|All files (*.*)|*.*");
    if (!name.empty()) Report([&] { OpenDER(name); });
  });
  file->addAction(QStringLiteral("View DER &code of the selection"), this, [this] {
    Report([this] { ViewDERCode(Selected()); });
  });
  file->addSeparator();
  file->addAction(QStringLiteral("E&xit"), QKeySequence::Quit, this, [this] { close(); });

  QMenu* component = menuBar()->addMenu(QStringLiteral("&Component"));
  component->addAction(QStringLiteral("&About..."), this, [this] {
    if (TComponent* c = Selected()) Report([this, c] { EditComponent(c); });
  });
  component->addAction(QStringLiteral("&Delete"), QKeySequence::Delete, this, [this] {
    if (TComponent* c = Selected()) {
      inspector_->SetComponent(nullptr, nullptr);
      delete c;
      ReloadForm();
    }
  });
}

void TMainWindow::BuildPalette() {
  palette_ = addToolBar(QStringLiteral("Palette"));
  palette_->setIconSize(QSize(32, 32));
  for (const TPaletteRegistration& page : PalettePages()) {
    auto* title = new QLabel(QStringLiteral("  ") + ToQ(page.Page) + QStringLiteral("  "), palette_);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    palette_->addWidget(title);
    for (const std::string& cls : page.ClassNames) {
      auto* b = new QToolButton(palette_);
      b->setObjectName(ToQ(cls));
      b->setIcon(ComponentIcon(cls));
      b->setIconSize(QSize(32, 32));
      const TClass* k = FindClass(cls);
      const bool creatable = k && k->CanCreate();
      b->setEnabled(creatable);
      b->setToolTip(ToQ(cls) + (creatable ? QString() : QStringLiteral(" (not available in this build)")));
      connect(b, &QToolButton::clicked, this, [this, cls] { Report([&] { Select(AddComponent(cls)); }); });
      palette_->addWidget(b);
    }
  }
}

QToolButton* TMainWindow::PaletteButton(const std::string& ClassName) const {
  return palette_->findChild<QToolButton*>(ToQ(ClassName));
}

void TMainWindow::ReloadForm() {
  formArea_->blockSignals(true);
  formArea_->clear();
  TComponent& root = form_.Root();
  for (int i = 0; i < root.ComponentCount(); ++i) {
    TComponent* c = root.Components(i);
    auto* item = new QListWidgetItem(ComponentIcon(c->ClassName()), ToQ(c->GetName()), formArea_);
    item->setToolTip(ToQ(c->ClassName()));
    item->setData(kComponentRole, QVariant::fromValue(static_cast<void*>(c)));
  }
  formArea_->blockSignals(false);
  inspector_->SetComponent(&root, &root);
  UpdateTitle();
}

void TMainWindow::UpdateTitle() {
  setWindowTitle(QStringLiteral("QZ Designer - ") + ToQ(form_.Root().GetName()) +
                 (fileName_.empty() ? QString() : QStringLiteral(" (") + ToQ(fileName_) + QLatin1Char(')')));
}

TComponent* TMainWindow::AddComponent(const std::string& ClassName) {
  TComponent* c = form_.Add(ClassName);
  ReloadForm();
  return c;
}

void TMainWindow::Select(TComponent* Component) {
  for (int i = 0; i < formArea_->count(); ++i)
    if (formArea_->item(i)->data(kComponentRole).value<void*>() == Component) {
      formArea_->setCurrentRow(i);
      return;
    }
  formArea_->setCurrentItem(nullptr);
  inspector_->SetComponent(&form_.Root(), &form_.Root());
}

TComponent* TMainWindow::Selected() const {
  const QListWidgetItem* item = formArea_->currentItem();
  return item ? static_cast<TComponent*>(item->data(kComponentRole).value<void*>()) : nullptr;
}

void TMainWindow::EditComponent(TComponent* Component) {
  CreateComponentEditor(*Component)->Edit(this);
  inspector_->Refresh();
}

void TMainWindow::NewForm() {
  inspector_->SetComponent(nullptr, nullptr);
  form_.New();
  fileName_.clear();
  ReloadForm();
}

void TMainWindow::OpenForm(const std::string& FileName) {
  inspector_->SetComponent(nullptr, nullptr);
  try {
    form_.Load(FileName);
  } catch (...) {
    ReloadForm();
    throw;
  }
  fileName_ = FileName;
  ReloadForm();
  if (form_.Root().ComponentCount() > 0) Select(form_.Root().Components(0));
}

void TMainWindow::SaveForm(const std::string& FileName) {
  form_.Save(FileName);
  fileName_ = FileName;
  UpdateTitle();
}

TDERViewer& TMainWindow::DERViewer() {
  if (!viewer_) viewer_ = std::make_unique<TDERViewer>(nullptr);
  return *viewer_;
}

void TMainWindow::OpenDER(const std::string& FileName) {
  DERViewer().OpenFile(FileName);
  DERViewer().show();
  DERViewer().raise();
}

void TMainWindow::ViewDERCode(TComponent* Component) {
  auto* der = dynamic_cast<TQZ_DERComponent*>(Component);
  if (!der) throw EComponentError("Select a DER component (a certificate) first");
  const std::string code = der->GetDERCode();
  if (code.empty())
    throw EComponentError(der->GetName() + " has no DER code yet (a certificate gets one when it is signed or loaded)");
  DERViewer().ShowCode(code, der->GetName());
  DERViewer().show();
  DERViewer().raise();
}

void TMainWindow::Report(const std::function<void()>& Action) { RunReporting(this, Action); }

}  // namespace qz
