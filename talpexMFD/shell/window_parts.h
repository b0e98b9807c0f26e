// Small pieces the main window's bands are built from.
#pragma once

#include <QGroupBox>
#include <QHBoxLayout>
#include <QString>

namespace talpex::shell {

// A titled band with its object name.
inline QGroupBox* Band(const QString& name, const QString& title) {
  auto* box = new QGroupBox(title);
  box->setObjectName(name);
  return box;
}

// The row of controls inside a band.
inline QHBoxLayout* Row(QWidget* parent) {
  auto* row = new QHBoxLayout(parent);
  row->setContentsMargins(6, 0, 6, 0);
  row->setSpacing(10);
  return row;
}

}  // namespace talpex::shell
