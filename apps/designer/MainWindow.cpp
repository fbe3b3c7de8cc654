/*
 * Connects the menus, palette, drop area, object inspector and DER viewer to one form, and keeps
 * its undo history. The history is made of whole-form texts: an operation changes the live
 * components, ReloadForm rebuilds the list where the set of components changed, and Commit
 * compares the new text with current_ and records a step. Undo and redo load a stored text, which
 * replaces all components. List items and the inspector hold plain component pointers, so the
 * inspector is detached before components are destroyed and the list is rebuilt afterwards.
 * Operations signal failure by throwing.
 */
#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "DERViewer.h"
#include "ObjectInspector.h"
#include "asymmetric/QZAsymCrypto.h"
#include "coding/QZUtils.h"
#include "der/QZDER.h"
#include "design/QZDesignIntf.h"
#include "design/QZDialogs.h"
#include "design/QZQtViews.h"
#include "design/QZRegister.h"
#include "framework/Streams.h"
#include "x509/QZX509.h"

namespace qz {

namespace {
// Item data under this role is the component's address as void*, not owned; it is valid until the
// component is deleted or the form is replaced.
constexpr int kComponentRole = Qt::UserRole + 1;
constexpr int kRecentCount = 8;
const char* const kFormFiles = "Form files (*.qzf)|*.qzf|All files (*.*)|*.*";

// Function-local statics, so these hooks can be set before a window is made and are shared by all
// windows. An empty hook means that the real dialog is shown.
TMainWindow::TSaveQuestion& SaveQuestion() {
  static TMainWindow::TSaveQuestion question;
  return question;
}
TMainWindow::TItemChooser& ItemChooser() {
  static TMainWindow::TItemChooser chooser;
  return chooser;
}
// Empty means that the recent files are kept in memory only.
std::string& SettingsFile() {
  static std::string file;
  return file;
}

// "TQZ_DESCryptography" → "DES", "TQZ_DigestSHA1" → "SHA1": the palette's label.
std::string ShortName(const std::string& cls) {
  std::string s = cls.rfind("TQZ_", 0) == 0 ? cls.substr(4) : cls;
  // Each cut works on what the one before it left. A word at the very start is kept, since cutting
  // it would leave an empty label. TQZ_X509Certificate becomes X509.
  for (const char* cut : {"Cryptography", "Coding", "Generator", "Certificate"}) {
    const size_t at = s.find(cut);
    if (at != std::string::npos && at > 0) s.erase(at);
  }
  if (s.rfind("Digest", 0) == 0 && s.size() > 6) s = s.substr(6);
  return s;
}

// What the icon shows: at most four letters, so that they stay legible at palette size.
// At palette size (below 32 px) three letters at most.
QString IconText(const std::string& cls, int side) {
  static const std::pair<const char*, const char*> kShort[] = {
      {"SkipJack", "SJ"},   {"Safer", "SAF"},  {"Random", "RND"}, {"Prime", "PRM"},
      {"RIPEMD160", "RMD"}, {"Base64", "B64"}, {"MDX", "MD"},     {"CAST", "CST"},
      {"IDEA", "IDA"},      {"SHA1", "SHA"},   {"X509", "X5"}};
  const std::string s = ShortName(cls);
  // SHA1 has four letters: it is shown whole from 32 px up and as SHA at 24 px. RIPEMD160 is too
  // long at any size and becomes RMD. A long name missing from the table is cut, so Blowfish would
  // give Blow or Blo.
  if (side >= 32 && s.size() <= 4) return ToQ(s);
  for (const auto& [name, text] : kShort)
    if (s == name) return QString::fromLatin1(text);
  return ToQ(s.substr(0, side >= 32 ? 4 : 3));
}

// A palette button: a click drops the class on the form, a drag carries it there.
class TPaletteButton final : public QToolButton {
 public:
  TPaletteButton(QWidget* parent, std::string cls) : QToolButton(parent), cls_(std::move(cls)) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // The drag starts once the pointer is startDragDistance away from this point, so that a
    // slightly shaky click stays a click.
    if (e->button() == Qt::LeftButton) pressAt_ = e->position().toPoint();
    QToolButton::mousePressEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if ((e->buttons() & Qt::LeftButton) && isEnabled() &&
        (e->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
      // Released over the form, the drag adds the component; the click must not add another.
      setDown(false);
      // The drag takes ownership of the mime data, and Qt disposes of the drag object itself. exec
      // returns when the drag is over, so a component added by the drop exists by then.
      auto* drag = new QDrag(this);
      drag->setMimeData(PaletteMimeData(cls_).release());
      drag->setPixmap(icon().pixmap(iconSize()));
      drag->exec(Qt::CopyAction);
      return;
    }
    QToolButton::mouseMoveEvent(e);
  }

 private:
  std::string cls_;
  QPoint pressAt_;
};

// Empty when the data is null, lacks the class format or holds no bytes; Accepts and Drop both
// take an empty name as a refusal.
std::string ClassOf(const QMimeData* data) {
  if (!data || !data->hasFormat(QString::fromLatin1(kClassMimeType))) return {};
  const QByteArray b = data->data(QString::fromLatin1(kClassMimeType));
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}
}  // namespace

std::unique_ptr<QMimeData> PaletteMimeData(const std::string& ClassName) {
  auto data = std::make_unique<QMimeData>();
  data->setData(QString::fromLatin1(kClassMimeType),
                QByteArray(ClassName.data(), static_cast<qsizetype>(ClassName.size())));
  return data;
}

TFormArea::TFormArea(QWidget* Parent) : QListWidget(Parent) {
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
}

bool TFormArea::Accepts(const QMimeData* Data) { return !ClassOf(Data).empty(); }

bool TFormArea::Drop(const QMimeData* Data) {
  const std::string cls = ClassOf(Data);
  if (cls.empty()) return false;
  if (OnDropClass) OnDropClass(cls);
  return true;
}

void TFormArea::dragEnterEvent(QDragEnterEvent* Event) {
  if (Accepts(Event->mimeData()))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

// The test is repeated here, since Qt asks again while the drag moves and the base class would
// judge by the formats of its item model.
void TFormArea::dragMoveEvent(QDragMoveEvent* Event) {
  if (Accepts(Event->mimeData()))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TFormArea::dropEvent(QDropEvent* Event) {
  if (Drop(Event->mimeData()))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

QIcon ComponentIcon(const std::string& ClassName) {
  QIcon icon;
  // The hue comes from the class name: h % 360 is 0 to 359, so a class has the same colour at each
  // size and in each place it appears.
  const uint32_t h = static_cast<uint32_t>(qHash(ToQ(ClassName)));
  // Drawn at each size it is shown at, so that the letters are never a scaled-down blur.
  for (const int side : {24, 32, 48}) {
    const QString text = IconText(ClassName, side);
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromHsv(static_cast<int>(h % 360), 110, 210));
    p.setPen(QPen(QColor(60, 60, 60), 1.0));
    const QRectF box(1, 1, side - 2, side - 2);
    p.drawRoundedRect(box, side / 6.0, side / 6.0);
    QFont f = QApplication::font();
    f.setBold(true);
    // The largest size at which the letters fit the box.
    int px = side / 2;
    // Tries side / 2 downwards, 12 to 7 for a 24 px icon, and stops at the first size whose text
    // is at most side - 4 wide. If none fits, px ends at 6 and is used regardless.
    for (; px > 6; --px) {
      f.setPixelSize(px);
      if (QFontMetrics(f).horizontalAdvance(text) <= side - 4) break;
    }
    f.setPixelSize(px);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignCenter, text);
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

void TMainWindow::SetSaveQuestion(TSaveQuestion Question) { SaveQuestion() = std::move(Question); }
void TMainWindow::SetItemChooser(TItemChooser Chooser) { ItemChooser() = std::move(Chooser); }
void TMainWindow::SetSettingsFile(const std::string& FileName) { SettingsFile() = FileName; }

TMainWindow::TMainWindow() {
  // The order matters: BuildPalette reads the registered pages and classes, LoadRecent needs the
  // submenu made by BuildMenus, and ReloadForm needs the list and the inspector. ResetHistory
  // comes last and makes the new form the unmodified starting state.
  Register();
  resize(980, 720);
  BuildMenus();
  BuildPalette();
  auto* split = new QSplitter(this);
  formArea_ = new TFormArea(split);
  formArea_->setViewMode(QListView::IconMode);
  formArea_->setIconSize(QSize(48, 48));
  formArea_->setGridSize(QSize(150, 80));
  formArea_->setMovement(QListView::Static);
  formArea_->setResizeMode(QListView::Adjust);
  formArea_->setWordWrap(true);
  formArea_->OnDropClass = [this](const std::string& cls) { Report([&] { Select(AddComponent(cls)); }); };
  inspector_ = new TObjectInspector(split);
  split->addWidget(formArea_);
  split->addWidget(inspector_);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  setCentralWidget(split);
  statusBar();

  // Without a current item the inspector shows the form itself. selectedName_ follows along,
  // because Commit stores it as the selection to return to.
  connect(formArea_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem*, QListWidgetItem*) {
    inspector_->SetComponent(Selected() ? Selected() : &form_.Root(), &form_.Root());
    selectedName_ = SelectedName();
  });
  connect(formArea_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
    if (TComponent* c = Selected()) Report([this, c] { EditComponent(c); });
  });
  inspector_->OnModified = [this](const std::string& what) {
    // A rename shows in the form at once.
    for (int i = 0; i < formArea_->count(); ++i) {
      QListWidgetItem* item = formArea_->item(i);
      auto* c = static_cast<TComponent*>(item->data(kComponentRole).value<void*>());
      // Only the texts are changed; rebuilding the list would lose the current item and with it
      // the component being inspected.
      item->setText(ToQ(c->GetName()));
    }
    Commit(what);
  };
  LoadRecent();
  ReloadForm();
  ResetHistory();
}

// form_ is destroyed before the child widgets, which go in the base class destructor, so the
// inspector must let go here.
TMainWindow::~TMainWindow() {
  // The inspector's editors refer to the form's components.
  inspector_->SetComponent(nullptr, nullptr);
}

// Finds an action by the object name BuildMenus gave it; null for an unknown name, which
// UpdateActions tests.
QAction* TMainWindow::Action(const char* Name) const { return findChild<QAction*>(QString::fromLatin1(Name)); }

void TMainWindow::BuildMenus() {
  auto add = [this](QMenu* menu, const char* name, const QString& text, const QKeySequence& key,
                    std::function<void()> run) {
    QAction* a = menu->addAction(text, key, this, std::move(run));
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  add(file, "actionNew", QStringLiteral("&New"), QKeySequence::New, [this] {
    if (ConfirmDiscard()) NewForm();
  });
  add(file, "actionOpen", QStringLiteral("&Open..."), QKeySequence::Open, [this] {
    if (!ConfirmDiscard()) return;
    const std::string name = ChooseFile(this, false, kFormFiles);
    if (!name.empty()) Report([&] { OpenForm(name); });
  });
  recentMenu_ = file->addMenu(QStringLiteral("Open &Recent"));
  add(file, "actionSave", QStringLiteral("&Save"), QKeySequence::Save, [this] {
    std::string name = fileName_;
    if (name.empty()) name = ChooseFile(this, true, kFormFiles, "qzf");
    if (!name.empty()) Report([&] { SaveForm(name); });
  });
  add(file, "actionSaveAs", QStringLiteral("Save &As..."), QKeySequence::SaveAs, [this] {
    const std::string name = ChooseFile(this, true, kFormFiles, "qzf");
    if (!name.empty()) Report([&] { SaveForm(name); });
  });
  file->addSeparator();
  add(file, "actionOpenDER", QStringLiteral("Open &DER/PEM..."), QKeySequence(), [this] {
    const std::string name = ChooseFile(
        this, false, "DER or PEM files (*.der *.pem *.crt *.cer)|*.der *.pem *.crt *.cer|All files (*.*)|*.*");
    if (!name.empty()) Report([&] { OpenDER(name); });
  });
  file->addSeparator();
  add(file, "actionExit", QStringLiteral("E&xit"), QKeySequence::Quit, [this] { close(); });

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  add(edit, "actionUndo", QStringLiteral("&Undo"), QKeySequence::Undo, [this] { Report([this] { Undo(); }); });
  add(edit, "actionRedo", QStringLiteral("&Redo"), QKeySequence::Redo, [this] { Report([this] { Redo(); }); });
  edit->addSeparator();
  add(edit, "actionDelete", QStringLiteral("&Delete"), QKeySequence::Delete, [this] {
    if (TComponent* c = Selected()) Report([this, c] { DeleteComponent(c); });
  });

  QMenu* component = menuBar()->addMenu(QStringLiteral("&Component"));
  add(component, "actionAbout", QStringLiteral("&About..."), QKeySequence(), [this] {
    if (TComponent* c = Selected()) Report([this, c] { EditComponent(c); });
  });
  component->addSeparator();
  add(component, "actionLoadCertificate", QStringLiteral("&Load certificate from file..."), QKeySequence(), [this] {
    Report([this] {
      TComponent* c = Selected();
      // dynamic_cast gives null for a null pointer too, so this also covers having nothing
      // selected. It is tested before the file dialog opens.
      if (!dynamic_cast<TQZ_X509Certificate*>(c)) throw EComponentError("Select a certificate first");
      const std::string name =
          ChooseFile(this, false, "Certificates (*.pem *.crt *.cer *.der)|*.pem *.crt *.cer *.der|All files (*.*)|*.*");
      if (!name.empty()) LoadCertificate(c, name);
    });
  });
  add(component, "actionSignCertificate", QStringLiteral("&Sign certificate with..."), QKeySequence(), [this] {
    Report([this] {
      TComponent* c = Selected();
      if (!dynamic_cast<TQZ_X509Certificate*>(c)) throw EComponentError("Select a certificate first");
      std::vector<std::string> signers;
      for (int i = 0; i < form_.Root().ComponentCount(); ++i)
        if (dynamic_cast<TQZ_AsymCryptography*>(form_.Root().Components(i)))
          signers.push_back(form_.Root().Components(i)->GetName());
      if (signers.empty()) throw EComponentError("Put an RSA component on the form to sign with");
      std::string chosen;
      if (ItemChooser()) {
        chosen = ItemChooser()(this, "Sign " + c->GetName() + " with", signers);
      } else {
        QStringList items;
        for (const std::string& s : signers) items << ToQ(s);
        bool ok = false;
        const QString item = QInputDialog::getItem(this, QStringLiteral("Sign certificate"),
                                                   ToQ("Sign " + c->GetName() + " with:"), items, 0, false, &ok);
        if (ok) chosen = FromQ(item);
      }
      // An empty choice means cancelled. A name not found on the form gives null, which
      // SignCertificate refuses.
      if (!chosen.empty()) SignCertificate(c, form_.Find(chosen));
    });
  });
  add(component, "actionViewDER", QStringLiteral("View DER &code"), QKeySequence(),
      [this] { Report([this] { ViewDERCode(Selected()); }); });
  UpdateActions();
}

void TMainWindow::BuildPalette() {
  palette_ = new QToolBar(QStringLiteral("Palette"), this);
  palette_->setObjectName(QStringLiteral("Palette"));
  addToolBar(Qt::LeftToolBarArea, palette_);
  palette_->setOrientation(Qt::Vertical);
  palette_->setMovable(false);
  palette_->setIconSize(QSize(24, 24));
  palette_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (const TPaletteRegistration& page : PalettePages()) {
    auto* title = new QLabel(ToQ(page.Page), palette_);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    title->setContentsMargins(4, 6, 4, 2);
    palette_->addWidget(title);
    for (const std::string& cls : page.ClassNames) {
      auto* b = new TPaletteButton(palette_, cls);
      b->setObjectName(ToQ(cls));
      b->setIcon(ComponentIcon(cls));
      b->setIconSize(QSize(24, 24));
      b->setText(ToQ(ShortName(cls)));
      b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      const TClass* k = FindClass(cls);
      // A page may list a class that is not registered or cannot be created; its button stays
      // visible but disabled, since Add would throw for it.
      const bool creatable = k && k->CanCreate();
      b->setEnabled(creatable);
      b->setToolTip(ToQ(cls) + (creatable ? QStringLiteral(" (click, or drag onto the form)")
                                          : QStringLiteral(" (not available in this build)")));
      connect(b, &QToolButton::clicked, this, [this, cls] { Report([&] { Select(AddComponent(cls)); }); });
      palette_->addWidget(b);
    }
  }
}

QToolButton* TMainWindow::PaletteButton(const std::string& ClassName) const {
  return palette_->findChild<QToolButton*>(ToQ(ClassName));
}

// Rebuilds the list from the form's components and shows the form itself in the inspector. It must
// run whenever components were added, removed or replaced, since the old items still point to the
// former ones. Nothing is selected afterwards; callers that want a selection call Select.
void TMainWindow::ReloadForm() {
  // Blocked, because clearing could run the selection handler on items whose components are
  // already gone.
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
  // "[*]" is where Qt shows the modified mark.
  setWindowTitle(QStringLiteral("QZ Designer - ") + ToQ(form_.Root().GetName()) +
                 (fileName_.empty() ? QString() : QStringLiteral(" (") + ToQ(fileName_) + QLatin1Char(')')) +
                 QStringLiteral("[*]"));
  setWindowModified(IsModified());
}

void TMainWindow::UpdateActions() {
  if (QAction* u = Action("actionUndo")) {
    u->setEnabled(CanUndo());
    u->setText(CanUndo() ? ToQ("&Undo " + undo_.back().what) : QStringLiteral("&Undo"));
  }
  if (QAction* r = Action("actionRedo")) {
    r->setEnabled(CanRedo());
    r->setText(CanRedo() ? ToQ("&Redo " + redo_.back().what) : QStringLiteral("&Redo"));
  }
}

std::string TMainWindow::SelectedName() const {
  const TComponent* c = Selected();
  return c ? c->GetName() : form_.Root().GetName();
}

// Compares texts rather than keeping a flag, so undoing back to the saved text clears the modified
// mark.
bool TMainWindow::IsModified() const { return current_ != saved_; }

void TMainWindow::ResetHistory() {
  undo_.clear();
  redo_.clear();
  current_ = saved_ = form_.Text();
  selectedName_ = SelectedName();
  UpdateTitle();
  UpdateActions();
}

void TMainWindow::Commit(const std::string& What) {
  std::string text;
  try {
    text = form_.Text();
  } catch (const std::exception& e) {
    // A form that cannot be written is not a state to return to; the change stays unrecorded.
    ShowErrorMessage(this, e.what());
    return;
  }
  // An unchanged text records no step, so an editor closed without a change leaves undo and redo
  // as they were.
  if (text != current_) {
    // selectedName_ was taken before the change, so it fits the stored text: after renaming Key1
    // to Key2 the step holds Key1, the name which that text contains.
    undo_.push_back({current_, selectedName_, What});
    // The undone steps led on from the former text and no longer follow from the new one.
    redo_.clear();
    current_ = std::move(text);
  }
  selectedName_ = SelectedName();
  UpdateTitle();
  UpdateActions();
}

void TMainWindow::Restore(const Step& S) {
  // LoadText destroys the current components, so the inspector lets go first. If the text cannot
  // be loaded, the old form is still there and ReloadForm shows it again.
  inspector_->SetComponent(nullptr, nullptr);
  try {
    form_.LoadText(S.text);
  } catch (...) {
    ReloadForm();
    throw;
  }
  current_ = S.text;
  ReloadForm();
  // The component is looked up by name, because the loaded form consists of new objects. The form
  // itself needs no Select; ReloadForm already shows it.
  TComponent* c = form_.Find(S.selected);
  if (c && c != &form_.Root()) Select(c);
  selectedName_ = SelectedName();
  UpdateTitle();
  UpdateActions();
}

void TMainWindow::Walk(std::vector<Step>& From, std::vector<Step>& To) {
  if (From.empty()) return;
  Step s = std::move(From.back());
  From.pop_back();
  // The present state goes onto the other stack before Restore overwrites current_. With text T1
  // on the undo stack and T2 current, Undo moves T2 to the redo stack and loads T1; Redo does the
  // reverse. The label goes along, so a step keeps its name both ways.
  To.push_back({current_, SelectedName(), s.what});
  Restore(s);
}

void TMainWindow::Undo() { Walk(undo_, redo_); }

void TMainWindow::Redo() { Walk(redo_, undo_); }

// True means that the caller may drop the current form. Cancelling either dialog or failing to
// save gives false, so changes are given up only after an explicit Discard.
bool TMainWindow::ConfirmDiscard() {
  if (!IsModified()) return true;
  const std::string text = "Save the changes to " + (fileName_.empty() ? form_.Root().GetName() : fileName_) + "?";
  TSaveAnswer answer;
  if (SaveQuestion()) {
    answer = SaveQuestion()(this, text);
  } else {
    const auto b =
        QMessageBox::question(this, QStringLiteral("QZ Designer"), ToQ(text),
                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    answer = b == QMessageBox::Save      ? TSaveAnswer::Save
             : b == QMessageBox::Discard ? TSaveAnswer::Discard
                                         : TSaveAnswer::Cancel;
  }
  if (answer == TSaveAnswer::Cancel) return false;
  if (answer == TSaveAnswer::Discard) return true;
  std::string name = fileName_;
  if (name.empty()) name = ChooseFile(this, true, kFormFiles, "qzf");
  if (name.empty()) return false;
  try {
    SaveForm(name);
  } catch (const std::exception& e) {
    ShowErrorMessage(this, e.what());
    return false;
  }
  return true;
}

void TMainWindow::closeEvent(QCloseEvent* Event) {
  if (ConfirmDiscard())
    Event->accept();
  else
    Event->ignore();
}

void TMainWindow::LoadRecent() {
  recent_.clear();
  if (!SettingsFile().empty()) {
    QSettings settings(ToQ(SettingsFile()), QSettings::IniFormat);
    for (const QString& f : settings.value(QStringLiteral("recentFiles")).toStringList())
      if (static_cast<int>(recent_.size()) < kRecentCount) recent_.push_back(FromQ(f));
  }
  // With an empty name AddRecent only rebuilds the menu.
  AddRecent({});
}

void TMainWindow::AddRecent(const std::string& FileName) {
  if (!FileName.empty()) {
    // Made absolute so that the same file opened through different relative paths stays one entry.
    const std::string full = FromQ(QFileInfo(ToQ(FileName)).absoluteFilePath());
    // A reopened file moves to the front instead of appearing twice; a ninth entry drops off the
    // end.
    std::erase(recent_, full);
    recent_.insert(recent_.begin(), full);
    if (static_cast<int>(recent_.size()) > kRecentCount) recent_.resize(kRecentCount);
    if (!SettingsFile().empty()) {
      QStringList list;
      for (const std::string& f : recent_) list << ToQ(f);
      QSettings settings(ToQ(SettingsFile()), QSettings::IniFormat);
      settings.setValue(QStringLiteral("recentFiles"), list);
    }
  }
  recentMenu_->clear();
  for (size_t i = 0; i < recent_.size(); ++i) {
    // The handler needs its own copy of the path, since later calls reorder recent_.
    const std::string f = recent_[i];
    QAction* a = recentMenu_->addAction(ToQ(IntToStr(static_cast<int64_t>(i + 1)) + " " + f), this, [this, f] {
      if (ConfirmDiscard()) Report([&] { OpenForm(f); });
    });
    a->setObjectName(QStringLiteral("actionRecent%1").arg(i + 1));
  }
  recentMenu_->setEnabled(!recent_.empty());
}

TComponent* TMainWindow::AddComponent(const std::string& ClassName) {
  TComponent* c = form_.Add(ClassName);
  // ReloadForm leaves nothing selected and does not touch selectedName_, so Commit still stores
  // the earlier selection with the undo step. Select comes last and makes the new component
  // current.
  ReloadForm();
  Commit("Add " + c->GetName());
  Select(c);
  return c;
}

void TMainWindow::DeleteComponent(TComponent* Component) {
  if (!Component || Component == &form_.Root()) return;
  // Copied now, since the component is gone when the name is used below.
  const std::string name = Component->GetName();
  inspector_->SetComponent(nullptr, nullptr);
  delete Component;
  ReloadForm();
  // Undone, the deletion brings the component back selected.
  selectedName_ = name;
  Commit("Delete " + name);
}

void TMainWindow::Select(TComponent* Component) {
  for (int i = 0; i < formArea_->count(); ++i)
    if (formArea_->item(i)->data(kComponentRole).value<void*>() == Component) {
      formArea_->setCurrentRow(i);
      return;
    }
  formArea_->setCurrentItem(nullptr);
  // Set directly, because setCurrentItem emits no signal when nothing was current before.
  inspector_->SetComponent(&form_.Root(), &form_.Root());
  selectedName_ = SelectedName();
}

TComponent* TMainWindow::Selected() const {
  const QListWidgetItem* item = formArea_->currentItem();
  return item ? static_cast<TComponent*>(item->data(kComponentRole).value<void*>()) : nullptr;
}

void TMainWindow::EditComponent(TComponent* Component) {
  CreateComponentEditor(*Component)->Edit(this);
  inspector_->Refresh();
  Commit("Edit " + Component->GetName());
}

void TMainWindow::NewForm() {
  inspector_->SetComponent(nullptr, nullptr);
  form_.New();
  fileName_.clear();
  ReloadForm();
  ResetHistory();
}

void TMainWindow::OpenForm(const std::string& FileName) {
  inspector_->SetComponent(nullptr, nullptr);
  try {
    form_.Load(FileName);
  } catch (...) {
    ReloadForm();
    throw;
  }
  // The file name, the history and the recent list change only after a successful load, so a
  // failed open leaves the form with its own name and undo steps.
  fileName_ = FileName;
  ReloadForm();
  if (form_.Root().ComponentCount() > 0) Select(form_.Root().Components(0));
  ResetHistory();
  AddRecent(FileName);
}

void TMainWindow::SaveForm(const std::string& FileName) {
  form_.Save(FileName);
  fileName_ = FileName;
  // The undo steps stay, so the user can still go back past a save; the form then counts as
  // modified.
  saved_ = current_ = form_.Text();
  UpdateTitle();
  AddRecent(FileName);
}

TDERViewer& TMainWindow::DERViewer() {
  // Created on first use and kept, so each encoding replaces the one before in the same window. It
  // has no parent widget; viewer_ owns it.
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

void TMainWindow::LoadCertificate(TComponent* Certificate, const std::string& FileName) {
  auto* cert = dynamic_cast<TQZ_X509Certificate*>(Certificate);
  if (!cert) throw EComponentError("Select a certificate first");
  TMemoryStream file;
  file.LoadFromFile(FileName);
  const std::vector<TDERPiece> pieces = SplitDERFile(file.ReadRest(), FileName);
  const TDERPiece* chosen = nullptr;
  for (const TDERPiece& p : pieces)
    if (p.Label.empty() || SameText(p.Label, "CERTIFICATE")) {
      chosen = &p;
      break;
    }
  if (!chosen) throw EComponentError(FileName + " holds no certificate");
  Transact("Load " + cert->GetName(), [&] {
    cert->SetDERCode(StrToHexStr(chosen->Bytes));
    if (!chosen->Label.empty()) cert->SetPEMTitle(chosen->Label);
  });
}

// Runs a change to the form as all or nothing. The state from before is taken as text; if the
// action throws, Restore builds the form from it and the exception goes on to the caller. That
// replaces all components, so pointers held by the caller, such as cert in LoadCertificate, are no
// longer valid after a failure. On success the components stay the same objects and Commit records
// the step. Restore leaves the undo and redo stacks alone.
void TMainWindow::Transact(const std::string& What, const std::function<void()>& Action) {
  const std::string before = form_.Text();
  const std::string selected = SelectedName();
  try {
    Action();
  } catch (...) {
    // A change that failed half way (fields half parsed, a key half set) leaves nothing behind.
    Restore({before, selected, What});
    throw;
  }
  inspector_->Refresh();
  Commit(What);
}

void TMainWindow::SignCertificate(TComponent* Certificate, TComponent* Signer) {
  auto* cert = dynamic_cast<TQZ_X509Certificate*>(Certificate);
  auto* key = dynamic_cast<TQZ_AsymCryptography*>(Signer);
  if (!cert) throw EComponentError("Select a certificate first");
  if (!key) throw EComponentError("Sign with an RSA component of the form");
  // The key has to be set before the signature is made. Both run in one Transact, so a failed
  // signing takes back the new helper too.
  Transact("Sign " + cert->GetName(), [&] {
    cert->SetCACryptoHelper(key);
    cert->UpdateSignature();
  });
  // Reached only on success, so cert and key still point to live components. The message stays for
  // 5000 milliseconds and names the parent certificate's key where there is a parent, otherwise
  // the chosen component.
  statusBar()->showMessage(
      ToQ("Signed " + cert->GetName() + " with " +
          (cert->GetParentCertificate() ? cert->GetParentCertificate()->GetName() + "'s CA key" : key->GetName())),
      5000);
}

// Exceptions must not travel through Qt's event delivery, so handlers run their actions in here.
void TMainWindow::Report(const std::function<void()>& Action) { RunReporting(this, Action); }

}  // namespace qz
