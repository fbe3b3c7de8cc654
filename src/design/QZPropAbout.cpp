#include "design/QZPropAbout.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "coding/QZUtils.h"
#include "core/QZAbout.h"
#include "design/QZQtViews.h"

namespace qz {

namespace {
// A label that acts as a link: blue, underlined, a hand cursor, an action on click.
class TLinkLabel final : public QLabel {
 public:
  TLinkLabel(QWidget* parent, std::function<void()> onClick) : QLabel(parent), onClick_(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    setPalette(p);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onClick_();
    QLabel::mouseReleaseEvent(e);
  }

 private:
  std::function<void()> onClick_;
};

QLabel* BoldLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}
}  // namespace

TQZ_AboutDlg::TQZ_AboutDlg(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setFixedSize(367, 197);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(367 / 2, 197 / 2));

  auto* layout = new QVBoxLayout(this);
  ProductPanel = new QLabel(this);
  QFont big = ProductPanel->font();
  big.setBold(true);
  big.setPointSize(big.pointSize() * 3 / 2 + 2);
  ProductPanel->setFont(big);
  ProductPanel->setAlignment(Qt::AlignCenter);
  ProductPanel->setFrameShape(QFrame::StyledPanel);
  layout->addWidget(ProductPanel);

  auto* grid = new QGridLayout;
  VersionTitle = BoldLabel(QStringLiteral("Version"), this);
  PeriodTitle = BoldLabel(QStringLiteral("Copyright"), this);
  WebTitle = BoldLabel(QString(), this);
  SupportTitle = BoldLabel(QStringLiteral("Support"), this);
  VersionLabel = new QLabel(this);
  PeriodLabel = new QLabel(this);
  WebLabel = new TLinkLabel(this, [this] { OpenWeb(); });
  SupportLabel = new TLinkLabel(this, [this] { OpenSupport(); });
  QLabel* titles[4] = {VersionTitle, PeriodTitle, WebTitle, SupportTitle};
  QLabel* values[4] = {VersionLabel, PeriodLabel, WebLabel, SupportLabel};
  for (int i = 0; i < 4; ++i) {
    grid->addWidget(titles[i], i, 0);
    grid->addWidget(values[i], i, 1);
  }
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  layout->addStretch(1);

  auto* row = new QHBoxLayout;
  row->addStretch(1);
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setDefault(true);
  row->addWidget(OKButton);
  layout->addLayout(row);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TQZ_AboutDlg::SetInfo(const TQZ_AboutInfo& Info) {
  setWindowTitle(ToQ(Info.GetTitle()));
  ProductPanel->setText(ToQ(Info.GetProductName()));
  VersionLabel->setText(ToQ(Info.GetVersion()));
  PeriodLabel->setText(ToQ(Format("%s, %s", {Info.GetPeriod(), Info.GetCompanyName()})));
  WebTitle->setText(QStringLiteral("Welcome to:"));
  WebLabel->setText(ToQ(Info.GetURL()));
  SupportLabel->setText(ToQ(Info.GetEMail()));
  // A title over nothing says nothing: the rows of unset addresses are hidden.
  const bool web = !Info.GetURL().empty(), support = !Info.GetEMail().empty();
  WebTitle->setVisible(web);
  WebLabel->setVisible(web);
  SupportTitle->setVisible(support);
  SupportLabel->setVisible(support);
}

void TQZ_AboutDlg::OpenWeb() const { OpenURL(FromQ(WebLabel->text())); }

void TQZ_AboutDlg::OpenSupport() const { OpenEMail(FromQ(SupportLabel->text())); }

std::unique_ptr<QDialog> TQZ_AboutProperty::CreateDialog(QWidget* Parent) {
  const auto* info = GetProp().GetObj ? dynamic_cast<const TQZ_AboutInfo*>(GetProp().GetObj(GetComponent())) : nullptr;
  if (!info) return nullptr;
  auto dialog = std::make_unique<TQZ_AboutDlg>(Parent);
  dialog->SetInfo(*info);
  return dialog;
}

void TQZ_AboutEditor::EditProperty(TPropertyEditor& Editor, bool& Continue, QWidget* Parent) {
  if (SameText(Editor.GetName(), "About")) {
    Editor.Edit(Parent);
    Continue = false;
  }
}

}  // namespace qz
