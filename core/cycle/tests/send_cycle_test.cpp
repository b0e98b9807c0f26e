/*
 * Drives RunSendCycle with a scripted printer and a view that records each call as a string. Each
 * test checks what was sent, the order in which the window was told things, and what CycleTexts
 * keeps. The test page's composer and reply hook take their behaviour from field texts ("Texto",
 * "Cauda", "Depois"), so one page covers sending, refusals, capture and hook failures. The last
 * test checks OpeningOf's defaults and its time-out parsing.
 */
#include "cycle/send_cycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cycle/port_settings.h"
#include "page/page_controls.h"

namespace talpex {
namespace {

// The printer: every command kept, each answered with the next scripted reply.
class ScriptedExchange : public Exchange {
 public:
  // Taken from the front, one per command sent.
  std::vector<std::string> replies;
  std::vector<std::string> sent;
  std::string send(std::string_view command) override {
    sent.emplace_back(command);
    // Once the script runs out, each command is answered with .+}; the hook-failure case relies on
    // this for its second answer.
    if (replies.empty()) return ".+}";
    std::string reply = replies.front();
    replies.erase(replies.begin());
    return reply;
  }
};

// The window: what the cycle showed, in order.
class RecordingView : public CycleView {
 public:
  std::vector<std::string> shown;
  void clearReply() override { shown.push_back("clear"); }
  void showMessage(std::string_view utf8) override {
    shown.push_back("message " + std::string(utf8));
  }
  void setBusyCursor(int on) override { shown.push_back("busy " + std::to_string(on)); }
  void startCapture(int mode, std::string_view flag) override {
    shown.push_back("capture " + std::to_string(mode) + " [" + std::string(flag) + "]");
  }
  void showSending(std::string_view text, std::string_view tail) override {
    shown.push_back("sending " + std::string(text) + "|" + std::string(tail));
  }
  void showReply(std::string_view reply) override {
    shown.push_back("reply " + std::string(reply));
  }
};

// A page whose composer builds what the test puts into "Texto" and "Cauda",
// refuses an empty text, and hands "captura N L" to the media capture.
Composition ComposeFromFields(Fields& f, ConsoleState&) {
  const std::string text = f.text("Texto");
  if (text.empty()) throw ComposeError("Texto vazio");
  Composition c;
  if (text == "nada") {
    c.send = false;
  } else if (text.starts_with("captura ")) {
    // Digit and letter sit at fixed positions: "captura 2 S" gives mode 2 from character 8 and
    // flag 'S' from character 10, with no text and send left at its default.
    c.captureMode = text[8] - '0';
    c.captureFlag = text[10];
  } else {
    c.text = text;
    c.tail = f.text("Cauda");
  }
  return c;
}

// A reply hook that sends what "Depois" holds, once per line of it, and
// writes the last reply into "Lido".
void FollowUp(Fields& f, ConsoleState&, Exchange& link, std::string& reply) {
  std::string rest = f.text("Depois");
  // Each line is sent in turn. The reply is passed by reference and overwritten each time, so the
  // cycle shows the last answer.
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    // When there is no newline, substr with npos takes the whole remaining text as the line.
    reply = link.send(rest.substr(0, end));
    rest = end == std::string::npos ? "" : rest.substr(end + 1);
  }
  // Throws after the sends, so the reply already holds the last answer when the cycle catches the
  // error.
  if (f.text("Depois") == "falha") throw ComposeError("Resposta ilegível");
  f.setText("Lido", reply);
}

constexpr CommandPage kPage{.number = 7, .compose = ComposeFromFields, .onReply = FollowUp};
constexpr CommandPage kNoComposer{.number = 8};

struct Cycle {
  PageControls fields;
  ScriptedExchange link;
  RecordingView view;
  CycleTexts texts;
  // fields.state is passed as the console state, so the composer and the test see the same flags.
  CycleEnd run(const CommandPage* page = &kPage) {
    return RunSendCycle(page, fields, fields.state, link, view, texts);
  }
};

TEST(SendCycle, SendsTextAndTailAsOneCommandAndShowsTheReplyAfterItsHook) {
  Cycle c;
  c.fields.texts = {{"Texto", "\x1b.12A"}, {"Cauda", "B}"}};
  c.link.replies = {".+0000}"};
  EXPECT_EQ(c.run(), CycleEnd::Sent);
  // Text and tail go out joined as one command, while the view shows them apart, split by |.
  EXPECT_EQ(c.link.sent, std::vector<std::string>{"\x1b.12AB}"});
  EXPECT_EQ(c.view.shown,
            (std::vector<std::string>{"clear", "sending \x1b.12A|B}", "reply .+0000}"}));
  EXPECT_EQ(c.fields.text("Lido"), ".+0000}");
  EXPECT_EQ(c.texts.commandText, "\x1b.12A");
  EXPECT_EQ(c.texts.commandTail, "B}");
  EXPECT_EQ(c.texts.replyText, ".+0000}");
}

TEST(SendCycle, ACycleThatSendsNothingSaysWhyAndKeepsCommandText) {
  struct Case {
    const char* name;
    std::string text;
    CycleEnd end;
    std::vector<std::string> shown;
  };
  const std::string longest(1200, 'x');
  // The empty text makes the composer throw. "captura 4 S" shows the letter dropped for a mode
  // other than 2 or 3.
  const Case cases[] = {
      {"the composer's error", "", CycleEnd::ComposeFailed, {"clear", "message Texto vazio"}},
      {"nothing to send", "nada", CycleEnd::EndedEarly, {"clear", "busy 0"}},
      {"a fiscal-memory reading takes its letter",
       "captura 2 S",
       CycleEnd::HandedToCapture,
       {"clear", "capture 2 [S]", "busy 0"}},
      {"a detail-tape reading takes none",
       "captura 4 S",
       CycleEnd::HandedToCapture,
       {"clear", "capture 4 []", "busy 0"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Cycle c;
    // Seeded so the test can tell that no early ending overwrites it.
    c.texts.commandText = "\x1b.23}";  // what the last cycle sent
    c.fields.texts["Texto"] = k.text;
    // Set beforehand, so only a hand-over to capture is seen clearing it.
    c.fields.state.captureCancelled = true;
    EXPECT_EQ(c.run(), k.end);
    EXPECT_EQ(c.view.shown, k.shown);
    EXPECT_TRUE(c.link.sent.empty());
    EXPECT_EQ(c.texts.commandText, "\x1b.23}");
    // A capture starts uncancelled.
    EXPECT_EQ(c.fields.state.captureCancelled, k.end != CycleEnd::HandedToCapture);
  }
}

TEST(SendCycle, TheSendBufferHolds1200CharactersTailIncluded) {
  struct Case {
    std::size_t text, tail;
    bool sent;
  };
  // Totals on either side of 1200: 1200 alone fits and 1201 does not, and 1100+100 fits while
  // 1100+101 does not, so the tail counts toward the limit.
  for (const Case k :
       {Case{1200, 0, true}, Case{1201, 0, false}, Case{1100, 100, true}, Case{1100, 101, false}}) {
    SCOPED_TRACE(std::to_string(k.text) + "+" + std::to_string(k.tail));
    Cycle c;
    c.fields.texts = {{"Texto", std::string(k.text, 'x')}, {"Cauda", std::string(k.tail, 'y')}};
    EXPECT_EQ(c.run(), k.sent ? CycleEnd::Sent : CycleEnd::TooLong);
    EXPECT_EQ(c.link.sent.size(), k.sent ? 1u : 0u);
    if (!k.sent) {
      EXPECT_EQ(c.view.shown.back(),
                "message O comando tem " + std::to_string(k.text + k.tail) +
                    " caracteres, mais do que os 1200 que podem ser enviados de uma vez. Nada foi "
                    "enviado.");
    }
  }
}

TEST(SendCycle, TheReplyHookSendsWithinTheBufferAndItsErrorStillShowsTheReply) {
  Cycle c;
  // The hook sends a short command and then a 1201-character one, which the bounded link refuses.
  c.fields.texts = {{"Texto", "\x1b.59}"}, {"Depois", "\x1b.++}\n" + std::string(1201, 'z')}};
  c.link.replies = {".+bloco1}", ".+bloco2}"};
  EXPECT_EQ(c.run(), CycleEnd::Sent);
  // The over-long command of the hook is refused in a message, never sent.
  EXPECT_EQ(c.link.sent, (std::vector<std::string>{"\x1b.59}", "\x1b.++}"}));
  ASSERT_EQ(c.view.shown.size(), 4u);
  EXPECT_TRUE(c.view.shown[2].starts_with("message O comando tem 1201 caracteres"));
  // The refused send returns an empty string and overwrites the reply, so an empty reply is shown.
  EXPECT_EQ(c.view.shown[3], "reply ");

  Cycle failing;
  failing.fields.texts = {{"Texto", "\x1b.28}"}, {"Depois", "falha"}};
  failing.link.replies = {".+primeiro}"};
  EXPECT_EQ(failing.run(), CycleEnd::Sent);
  EXPECT_EQ(failing.view.shown.back(), "reply .+}");
  // The hook's exception is shown as a message just before the reply, and the cycle still ends as
  // Sent.
  EXPECT_EQ(failing.view.shown[failing.view.shown.size() - 2], "message Resposta ilegível");
}

TEST(SendCycle, APageWithoutAComposerSendsCommandTextAgain) {
  Cycle c;
  c.texts.commandText = "\x1b.23}";
  c.texts.commandTail = "resto";
  // With no composer, CommandText from the last cycle goes out again, and the tail is dropped
  // because each cycle clears it at the start.
  EXPECT_EQ(c.run(&kNoComposer), CycleEnd::Sent);
  EXPECT_EQ(c.link.sent, std::vector<std::string>{"\x1b.23}"});
  EXPECT_TRUE(c.texts.commandTail.empty());
}

TEST(PortSettings, AnOpeningTakesTheFirstPortAndSlowestSpeedWhereNoneIsChosen) {
  struct Case {
    PortSettings chosen;
    PortOpening opening;
  };
  const Case cases[] = {
      {{0, 0, "05"}, {1, 9600, 5, ""}},
      {{3, 38400, " 7 "}, {3, 38400, 7, ""}},
      {{5, 115200, "+12"}, {5, 115200, 12, ""}},
      {{2, 19200, ""}, {2, 19200, 0, "'' is not a valid integer value"}},
      {{2, 19200, "5x"}, {2, 19200, 0, "'5x' is not a valid integer value"}},
      {{1, 9600, "99999999999"}, {1, 9600, 0, "'99999999999' is not a valid integer value"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.chosen.timeout);
    const PortOpening o = OpeningOf(k.chosen);
    EXPECT_EQ(o.port, k.opening.port);
    EXPECT_EQ(o.baud, k.opening.baud);
    // Where an error is expected, the time-out value is not compared.
    if (k.opening.error.empty()) {
      EXPECT_EQ(o.timeout, k.opening.timeout);
    }
    EXPECT_EQ(o.error, k.opening.error);
  }
}

}  // namespace
}  // namespace talpex
