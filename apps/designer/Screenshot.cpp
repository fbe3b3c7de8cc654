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
  p.drawText(QRect(10, 0, shot.width() - 20, bar), Qt::AlignVCenter | Qt::AlignLeft, Widget.windowTitle());
  p.end();
  QSaveFile out(ToQ(FileName));
  if (!out.open(QIODevice::WriteOnly)) throw EFCreateError("Cannot create file \"" + FileName + "\"");
  QImageWriter writer(&out, "png");
  if (!writer.write(shot.toImage()) || !out.commit()) throw EWriteError("Cannot write file \"" + FileName + "\"");
}

}  // namespace qz
