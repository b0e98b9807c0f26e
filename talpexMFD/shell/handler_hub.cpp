/*
 * Dispatches the pages' rules on a control's click, focus entry and focus exit. attach keeps each
 * Handler per control; click rules hang on the button's clicked signal, while the others rely on
 * this object as the control's event filter, which turns FocusIn and FocusOut into Enter and Exit.
 * run hands each matching rule's function to the runner given at construction.
 */
#include "handler_hub.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QWidget>
#include <algorithm>

namespace talpex::shell {

void HandlerHub::attach(QWidget* control, const Handler& handler) {
  auto& list = handlers_[control];
  if (handler.event == Event::Click) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      QObject::connect(button, &QAbstractButton::clicked, this,
                       [this, button] { run(button, Event::Click); });
    }
  } else if (list.empty() || std::none_of(list.begin(), list.end(), [](const Handler& h) {
               return h.event != Event::Click;
             })) {
    control->installEventFilter(this);
  }
  list.push_back(handler);
}

bool HandlerHub::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // insert reports false for a control already entered, so a second FocusIn without a FocusOut
    // runs the Enter rules once.
    const bool fresh = entered_.insert(watched).second;
    if (fresh) run(watched, Event::Enter);
  } else if (event->type() == QEvent::FocusOut) {
    // Another window taking the focus (a message box, a menu) is not leaving.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
        reason == Qt::MenuBarFocusReason) {
      // The control stays in entered_, so regaining the focus when the other window closes does
      // not run Enter again.
      return false;
    }
    if (entered_.erase(watched) > 0) run(watched, Event::Exit);
  }
  // Always false: the event still reaches the control.
  return false;
}

void HandlerHub::run(QObject* control, Event event) {
  auto it = handlers_.find(control);
  if (it == handlers_.end()) return;
  const std::vector<Handler> list = it->second;  // a rule may attach nothing, but be safe
  for (const Handler& h : list) {
    if (h.event == event) runner_(h.run);
  }
}

}  // namespace talpex::shell
