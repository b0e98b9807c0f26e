// Runs the pages' rules on their controls' events: leaving, entering and
// clicking a control.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "page/page_model.h"

class QWidget;

namespace talpex::shell {

class HandlerHub : public QObject {
 public:
  using Runner = std::function<void(void (*)(Fields&, ConsoleState&))>;

  HandlerHub(Runner runner, QObject* parent) : QObject(parent), runner_(std::move(runner)) {}

  void attach(QWidget* control, const Handler& handler);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void run(QObject* control, Event event);

  Runner runner_;
  std::map<QObject*, std::vector<Handler>> handlers_;
  // Controls that have the focus: leaving runs a rule only for a control that
  // was entered (a rule that puts the focus back takes it from a control that
  // never had it).
  std::set<QObject*> entered_;
};

}  // namespace talpex::shell
