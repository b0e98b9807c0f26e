// Date and time texts of the status bar and of the pages' date and time
// fields.
#pragma once

#include <QDateTime>
#include <QString>

namespace talpex::shell {

// The system's short date format.
QString ShortDateText(const QDate& date);
// The system's long time format, without a time-zone name.
QString LongTimeText(const QTime& time);

// Fixed layouts of the date and time fields: every part two digits, the year
// as four ("dd/mm/yyyy") or as its last two ("dd/mm/yy").
inline QString DateText4(const QDate& d) {
  return d.toString(QStringLiteral("dd/MM/yyyy"));
}
inline QString DateText2(const QDate& d) {
  return d.toString(QStringLiteral("dd/MM/yy"));
}
inline QString TimeText(const QTime& t) {
  return t.toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace talpex::shell
