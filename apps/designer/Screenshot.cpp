#include "Screenshot.h"

#include <QApplication>
#include <QImageWriter>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

#include "design/QZQtViews.h"
#include "framework/SysUtils.h"

namespace qz {

namespace {
// The title as a window manager shows it: Qt's "[*]" becomes the modified mark or nothing.
QString Caption(const QWidget& w) {
  QString title = w.windowTitle();
  title.replace(QStringLiteral("[*]"), w.isWindowModified() ? QStringLiteral("*") : QString());
  return title;
}
}  // namespace

void SaveScreenshot(QWidget& Widget, const std::string& FileName) {
  Widget.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  const QPixmap body = Widget.grab();
  const int bar = 26;
  QPixmap shot(body.width() + 2, body.height() + bar + 1);
  shot.fill(QColor(70, 90, 130));
  QPainter p(&shot);
  p.drawPixmap(1, bar, body);
  p.setPen(Qt::white);
  QFont f = QApplication::font();
  f.setBold(true);
  p.setFont(f);
  // A caption wider than the window is cut with an ellipsis, as a window manager does.
  const QRect captionBox(10, 0, shot.width() - 20, bar);
  p.drawText(captionBox, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(f).elidedText(Caption(Widget), Qt::ElideRight, captionBox.width()));
  p.end();
  QSaveFile out(ToQ(FileName));
  if (!out.open(QIODevice::WriteOnly)) throw EFCreateError("Cannot create file \"" + FileName + "\"");
  QImageWriter writer(&out, "png");
  if (!writer.write(shot.toImage()) || !out.commit()) throw EWriteError("Cannot write file \"" + FileName + "\"");
}

}  // namespace qz
