// A printer link that follows a script, for driving the window in tests;
// and dialogs that answer themselves.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/registry.h"
#include "dialogs.h"
#include "form_ecf.h"
#include "link/command_link.h"

namespace talpex::shell::testing {

// A capture's exchanges reach it on the window's link thread, one at a
// time; pressing "&ABRIR" (Console::open) waits until every exchange asked
// for has ended.
class ScriptedLink : public CommandLink {
 public:
  struct Call {
    std::string what;  // "open", "close", "send"
    int port = 0, timeout = 0, baud = 0;
    std::string command;
  };

  bool open(int port, int timeout, int baud) override {
    calls.push_back({"open", port, timeout, baud, {}});
    return opens;
  }
  std::string send(const std::string& command) override {
    std::string text;
    if (answer) {
      text = answer(command);  // neither recorded nor scripted
    } else {
      calls.push_back({"send", 0, 0, 0, command});
      if (duringSend) duringSend();
      text = replies.empty() ? std::string(".+}") : replies.front();
      if (!replies.empty()) replies.pop_front();
    }
    return text;
  }
  void close(int port) override { calls.push_back({"close", port, 0, 0, {}}); }

  std::vector<std::string> sent() const {
    std::vector<std::string> out;
    for (const Call& c : calls) {
      if (c.what == "send") out.push_back(c.command);
    }
    return out;
  }

  bool opens = true;
  std::deque<std::string> replies;  // ".+}" when empty
  std::function<void()> duringSend;
  // When set, answers every command at once, for runs too long to script.
  std::function<std::string(const std::string& command)> answer;
  std::vector<Call> calls;
};

class RecordingDialogs : public Dialogs {
 public:
  void message(QWidget*, const QString& text) override { messages << text; }
  QString saveFileName(QWidget*, const QString&, const QString&) override { return saveAs; }
  QStringList messages;
  QString saveAs;
};

// The real window over a scripted link; pages may be replaced by test pages.
class Console {
 public:
  Console() = default;
  explicit Console(std::map<int, CommandPage> overrides) : overrides_(std::move(overrides)) {}

  TFormECF& start();
  // Presses "&ABRIR" with the port band as it stands.
  void open();
  // Clicks the selector with this caption ("ESC.15", "SNSN").
  void select(const char* selector);
  template <class T>
  T* find(const char* name) const {
    return form->findChild<T*>(QString::fromUtf8(name));
  }
  QWidget* focused() const;

  ScriptedLink link;
  RecordingDialogs dialogs;
  std::unique_ptr<TFormECF> form;

 private:
  std::map<int, CommandPage> overrides_;
};

}  // namespace talpex::shell::testing
