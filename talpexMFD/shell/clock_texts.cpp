#include "clock_texts.h"

#include <QLocale>
#include <QRegularExpression>

namespace talpex::shell {

QString ShortDateText(const QDate& date) {
  return QLocale::system().toString(date, QLocale::ShortFormat);
}

QString LongTimeText(const QTime& time) {
  // The toolkit's long format names the time zone ("t"); a time of day has none.
  QString format = QLocale::system().timeFormat(QLocale::LongFormat);
  static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
  format.remove(zone);
  return QLocale::system().toString(time, format.trimmed());
}

}  // namespace talpex::shell
