// talpex as a user runs it: a process of its own, against the printer
// emulator on a real pseudo-terminal, through the real command link and
// serial library. What it shows is checked against what the printer holds,
// and its captures against the console's own capture path.
#include <gtest/gtest.h>
#include <prnlink.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_file.h"
#include "capture/capture_file_name.h"
#include "capture/capture_run.h"
#include "child_process.h"
#include "console_capture.h"
#include "file_bytes.h"
#include "link/emulator.h"
#include "page/tests/map_fields.h"
#include "printer/printer.h"
#include "talpex_fixture.h"
#include "tape_state.h"
#include "test_folder.h"
#include "velto/cp1252.h"
#include "watched_printer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::json;
using velto::test::ChildProcess;

using velto::test::ReadFile;

using talpex::testing::Lines;
using talpex::testing::Outcome;
using talpex::testing::Talpex;
using talpex::testing::WatchedPrinter;

class QuietView : public talpex::CaptureView {
 public:
  void setBusyCursor(int) override {}
  void setCommandText(std::string_view) override {}
  void addReplyLine(std::string_view) override {}
  void showReply(std::string_view) override {}
  void openCaptureView() override {}
  void addCaptureLine(std::string_view) override {}
  void showMessage(std::string_view) override {}
  void clearStatus() override {}
  void finishCapture() override {}
};

// A coupon sold by a shell script made of talpex send lines, seen in the
// totals reading.
TEST_F(Talpex, ACouponSoldFromAShellScriptShowsInTheTotals) {
  Serve();
  const Json before = RunJson({"totals"});
  std::ofstream(root_ / "payment.txt") << "# payment and closing\n"
                                       << ".10"
                                       << "01"
                                       << "000000000350"
                                       << "}\r\n"
                                       << ".12N"
                                       << "2" << std::string(40, ' ') << "1" << std::string(40, ' ')
                                       << std::string(6 * 41, ' ') << "}\n";
  std::ofstream(root_ / "sale.sh") << "set -e\n"
                                   << "talpex send '.17" << std::string(20, ' ') << "}'\n"
                                   << "talpex send '.01"
                                   << "7890000000001"
                                   << "0001000"
                                   << "000000150"
                                   << "000000000150"
                                   << "CAFÉ" << std::string(20, ' ') << "F  }' "
                                   << "'01"
                                   << "7890000000002"
                                   << "0001000"
                                   << "000000200"
                                   << "000000000200"
                                   << "PÃO DE QUEIJO" << std::string(11, ' ') << "F  '\n"
                                   << "talpex send - < payment.txt\n";
  ChildProcess::Options o = Program({"/bin/sh", "sale.sh"}, root_);
  o.args.erase(o.args.begin());
  o.env["PATH"] = fs::path(TALPEX_PROGRAM).parent_path().string() + ":/usr/bin:/bin";
  ChildProcess script(o);
  const Outcome sale = Finish(script);
  ASSERT_EQ(sale.status, 0) << sale.out << sale.err;
  EXPECT_EQ(Lines(sale.out).size(), 5u) << sale.out;  // one reply a command

  const Json after = RunJson({"totals"});
  // The day's gross sale grew by the coupon's 3,50, and the reply is the one
  // the printer gives to the same reading.
  const auto gross = [](const Json& j) {
    return std::stoll(j["fields"]["Venda Bruta do dia"].get<std::string>());
  };
  EXPECT_EQ(gross(after) - gross(before), 350);
  EXPECT_EQ(std::stoi(after["fields"]["COO"].get<std::string>()),
            std::stoi(before["fields"]["COO"].get<std::string>()) + 1);
  EXPECT_EQ(after["command"], ".271}");
  EXPECT_EQ(after["fields"]["No. do ECF"], "001");
}

// Each reading's JSON against the state the emulator holds.
TEST_F(Talpex, EachReadingsJsonMatchesThePrinter) {
  struct Case {
    std::vector<std::string> args;
    const char* command;  // the same reading asked of a twin printer
  };
  const std::string missingPort = (root_ / "nothing-here").string();
  const std::string portFailure = "COM2 could not be opened: " + missingPort + ": ";
  const Case cases[] = {
      {{"totals", "1"}, "\x1b.271}"}, {{"totals", "G"}, "\x1b.27G}"}, {{"status"}, "\x1b.28}"},
      {{"status", "c"}, "\x1b.28C}"}, {{"tables", "1"}, "\x1b.291}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
    Serve();
    const Json j = RunJson(c.args);
    // A fresh twin of the printer says the same to the same command.
    EXPECT_EQ(j["reply"], velto::Cp1252ToUtf8(Twin()->Execute(c.command)));
    EXPECT_EQ(j["command"], std::string(c.command + 1));
  }

  // What the printer holds: ten reductions, the coupons and the last command.
  Serve();
  const Json totals = RunJson({"totals", "1"});
  EXPECT_EQ(totals["fields"]["CRZ"], "0010");
  EXPECT_EQ(totals["fields"]["Data Fiscal"], "150905");
  const Json status = RunJson({"status"});
  EXPECT_EQ(status["fields"]["Ultimo comando executado"], "27");
  EXPECT_EQ(status["amounts"]["Total Líquido"], 0.0);
  // Layout C: the label of three documents gets numbered keys, amounts are numbers.
  const Json c = RunJson({"status", "C"});
  for (const char* key : {"Valor do Cupom", "Valor do Cupom (2)", "Valor do Cupom (3)"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(c["fields"].contains(key)) << c.dump(2);
    if (c["amounts"].contains(key)) {
      EXPECT_DOUBLE_EQ(c["amounts"][key].get<double>(),
                       std::stod(c["fields"][key].get<std::string>()) / 100);
    }
  }

  // The reduction data of the last day: its counter, date and first COO.
  const Json z = RunJson({"reduction", "--from", "0010", "--to", "0010"});
  EXPECT_EQ(z["reply"], ".]}");
  EXPECT_EQ(z["fields"]["CRZ"], "0010");
  EXPECT_EQ(z["fields"]["Movimento do dia"].get<std::string>().substr(0, 10), "14/09/2005")
      << z.dump(2);
  EXPECT_TRUE(z["fields"]["Totalizadores"].is_object()) << z.dump(2);
  // By date, as typed in the console's dd/mm/yy.
  const Json byDate = RunJson({"reduction", "--from", "14/09/05", "--to", "14/09/05"});
  EXPECT_EQ(byDate["command"], ".59140905    140905    }");
  EXPECT_EQ(byDate["fields"], z["fields"]);

  // Shown as the console shows them.
  const Outcome text = Run({"totals", "1"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(Lines(text.out).at(0), "No. do ECF:001");
  EXPECT_EQ(Lines(text.out).size(), 19u);
}

// A capture of each mode holds, byte for byte, what the console's capture of
// the same range holds.
TEST_F(Talpex, EachCaptureModeMatchesTheConsolesCapture) {
  struct Case {
    int mode;
    std::string first, last;  // as typed; empty: the page's defaults
    std::string consoleFirst, consoleLast;
  };
  const std::string missingPort = (root_ / "nothing-here").string();
  const std::string portFailure = "COM2 could not be opened: " + missingPort + ": ";
  const Case cases[] = {
      {1, "", "", "", ""},
      {2, "3", "0008", "0003", "0008"},
      {3, "06/09/05", "12/09/05", "06/09/05", "12/09/05"},
      {4, "1", "15", "000001", "000015"},
      {5, "14/09/05", "14/09/05", "14/09/05", "14/09/05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const fs::path folder = root_ / ("mode" + std::to_string(c.mode));
    fs::create_directories(folder / "console");
    Serve();
    std::vector<std::string> args{"capture", std::to_string(c.mode)};
    if (!c.first.empty()) args.insert(args.end(), {"--from", c.first, "--to", c.last});
    // Mode 1 writes the day's capture file in the current folder.
    if (c.mode != 1) args.insert(args.end(), {"-o", (folder / "talpex.txt").string()});
    const Outcome r = Run(args, folder);
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path written =
        c.mode == 1 ? folder / talpex::TodayCaptureFileName() : folder / "talpex.txt";
    EXPECT_EQ(Lines(r.out).at(0),
              written.filename() == "talpex.txt" ? written.string() : written.filename().string());

    Serve();
    ASSERT_EQ(AbrePorta(1, 5, 9600), 1);
    talpex::testing::MapFields fields;  // the capture page's range fields
    fields.texts = {{"EdSnIni", c.consoleFirst}, {"EdSnFim", c.consoleLast}};
    QuietView view;
    talpex::DiskCaptureFile file(folder / "console");
    talpex::CaptureState state;
    talpex::CaptureIo io{velto::test::SendThroughPrnlink, [] {}, view, file, state};
    const std::string flag = c.mode == 2 || c.mode == 3 ? "N" : "";
    ASSERT_EQ(talpex::CaptureToFile(c.mode, flag, fields, io), talpex::CaptureEnd::EndOfData);
    FechaPorta(1);

    const std::string console = ReadFile(folder / "console" / talpex::TodayCaptureFileName());
    EXPECT_GT(Lines(console).size(), 1u);
    EXPECT_EQ(ReadFile(written), console);
  }
}

// A second capture into the day's file keeps the first under a numbered name
// beside it, as the console does, and says so.
TEST_F(Talpex, ASecondCaptureOfTheDayKeepsTheFirst) {
  const fs::path folder = root_ / "day";
  fs::create_directories(folder);
  const std::string day = talpex::TodayCaptureFileName();
  Serve();
  ASSERT_EQ(Run({"capture", "1"}, folder).status, 0);
  const std::string first = ReadFile(folder / day);
  ASSERT_FALSE(first.empty());

  Serve();
  const Outcome again = Run({"capture", "1"}, folder);
  ASSERT_EQ(again.status, 0) << again.err;
  const std::string kept = talpex::KeptCaptureFileName(day, 1);
  EXPECT_EQ(ReadFile(folder / kept), first);
  EXPECT_FALSE(ReadFile(folder / day).empty());
  EXPECT_NE(again.err.find("kept as " + kept), std::string::npos) << again.err;
}

// Ctrl-C in the middle of a capture: the printer is told to stop, every
// block received is in the file, and the run ends with its own code.
TEST_F(Talpex, CtrlCStopsACaptureAndKeepsEveryBlockReceived) {
  Serve(Twin(), /*pace=*/true);  // at the line's speed: the capture takes seconds
  const fs::path out = root_ / "tape.txt";
  ChildProcess child(Program({"capture", "4", "-o", out.string()}));
  // Wait for some blocks to arrive in the file.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (Lines(ReadFile(out)).size() < 5 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  child.Signal(SIGINT);
  const Outcome r = Finish(child);
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_EQ(printer_->last(), "\x1b.41N}");

  const std::vector<std::string> lines = Lines(ReadFile(out));
  EXPECT_GE(lines.size(), 5u);
  EXPECT_EQ(static_cast<int>(lines.size()), printer_->blocks());

  // The blocks are the first of the whole tape, as a complete capture has them.
  Serve();
  const Outcome whole = Run({"capture", "4", "-o", (root_ / "whole.txt").string()});
  ASSERT_EQ(whole.status, 0);
  const std::string all = ReadFile(root_ / "whole.txt");
  EXPECT_LT(lines.size(), Lines(all).size());
  EXPECT_EQ(all.substr(0, ReadFile(out).size()), ReadFile(out));
}

// A printer at another speed does not answer; the line after "no answer"
// says the speed tried and how to find the printer's.
TEST_F(Talpex, NoAnswerAtTheWrongSpeedPointsToDiscover) {
  Serve(Twin(), /*pace=*/false, /*baud=*/19200);
  const Outcome r = Run({"--baud", "9600", "send", ".23}"});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("talpex: no answer from the printer\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("talpex: COM1 was tried at 9600 baud; if the printer runs at another "
                       "speed, \"talpex --port 1 discover\" finds it\n"),
            std::string::npos)
      << r.err;
}

// Every way a run can fail has its own exit code and one line on standard error.
TEST_F(Talpex, EachFailureHasItsExitCode) {
  Serve();
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* said;
  };
  const std::string missingPort = (root_ / "nothing-here").string();
  const std::string portFailure = "COM2 could not be opened: " + missingPort + ": ";
  const Case cases[] = {
      {{"send", ".99}"}, 1, "refused"},
      {{"capture", "2", "--from", "20", "--to", "30"}, 1, "Erro na Impressora"},
      {{"totals", "Q"}, 2, "no type"},
      {{"status", "W"}, 2, "Kova"},
      {{"send", "✓"}, 2, "character set"},
      // 1198 characters and the added "." and ESC: one more than the printer
      // takes, refused rather than sent cut.
      {{"send", std::string(1198, '1') + "}"}, 2, "1200"},
      {{"--baud", "1234", "send", ".23}"}, 2, "1234"},
      {{"capture", "1", "--from", "1"}, 2, "no range"},
      {{"capture", "4", "--from", "abc"}, 2, "COO"},
      {{"reduction", "--from", "x"}, 2, "reduction counter"},
      {{"--port", "2", "send", ".23}"}, 4, portFailure.c_str()},
      {{"--port", "2", "discover"}, 4, portFailure.c_str()},
      {{"capture", "1", "-o", (root_ / "no" / "such" / "x.txt").string()}, 5, "x.txt"},
  };
  setenv("CABRIX_COM2", missingPort.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const Outcome r = Run(c.args, root_);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("talpex: "), std::string::npos) << r.err;
  }
  unsetenv("CABRIX_COM2");

  // A printer that answers too late.
  emulator_->SetFaults({.replyDelayMs = 2500});
  const Outcome late = Run({"--timeout", "1", "send", ".23}"});
  EXPECT_EQ(late.status, 3) << late.err;
  EXPECT_NE(late.err.find("no answer"), std::string::npos) << late.err;
}

// A value that cannot be what its option asks for is refused before the port
// is opened, in one line that names the option and the form it takes.
TEST_F(Talpex, OptionValuesAreCheckedBeforeAnythingIsSent) {
  Serve();
  struct Case {
    std::vector<std::string> args;
    std::string said;  // the whole line after "talpex: "
  };
  const Case cases[] = {
      {{"capture", "3", "--from", "32/13/26"},
       "--from: \"32/13/26\" is not a date that exists (dd/mm/yy)"},
      {{"capture", "5", "--from", "01/02/25", "--to", "29/02/25"},
       "--to: \"29/02/25\" is not a date that exists (dd/mm/yy)"},
      {{"capture", "3", "--from", "1/2/25"}, "--from: \"1/2/25\" is not a date (dd/mm/yy)"},
      {{"capture", "4", "--from", "abc"}, "--from: \"abc\" is not a COO (0 to 999999)"},
      {{"capture", "2", "--to", "12345"}, "--to: \"12345\" is not a reduction counter (0 to 9999)"},
      {{"reduction", "--from", "abc"},
       "--from: \"abc\" is neither a reduction counter (0 to 9999) nor a date (dd/mm/yy)"},
      {{"reduction", "--from", "31/04/26", "--to", "01/05/26"},
       "--from: \"31/04/26\" is not a date that exists (dd/mm/yy)"},
      {{"reduction", "--from", "0001", "--to", "01/05/26"},
       "--from, --to: one end is a reduction counter and the other a date; give both as "
       "counters or both as dates"},
      {{"--port", "17", "send", ".23}"},
       "--port: Value 17 not in range 1 to 16 (see talpex --help)"},
      {{"--timeout", "abc", "send", ".23}"},
       "--timeout: Value abc not in range 1 to 99 (see talpex --help)"},
      {{"capture", "9"}, "MODE: Value 9 not in range 1 to 5 (see talpex --help)"},
      // The last of --qx and --no-qx holds.
      {{"--qx", "--no-qx", "totals", "M"}, "type M is only for the QX line (--qx)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    const Outcome r = Run(c.args, root_);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "talpex: " + c.said + "\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(printer_->commands(), std::vector<std::string>{});
}

// A word that names no subcommand is said back, with the subcommand meant
// when one is near.
TEST_F(Talpex, AMistypedSubcommandIsNamedWithTheNearest) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const Case cases[] = {
      {{"sned", ".23}"}, "\"sned\" is not a subcommand; did you mean \"send\"?"},
      {{"--port", "2", "captur", "1"}, "\"captur\" is not a subcommand; did you mean \"capture\"?"},
      {{"tot", "1"}, "\"tot\" is not a subcommand; did you mean \"totals\"?"},
      {{"--baud", "19200", "dsicover"},
       "\"dsicover\" is not a subcommand; did you mean \"discover\"?"},
      {{"print", "x"},
       "\"print\" is not a subcommand: send, totals, status, tables, reduction, capture, "
       "discover or serve"},
      {{}, "A subcommand is required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    const Outcome r = Run(c.args, root_);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "talpex: " + c.said + " (see talpex --help)\n");
  }
}

// "-o -": the capture's bytes on standard output, as the file would hold
// them, and nothing else there; a standard output that cannot be written
// fails as a file would.
TEST_F(Talpex, CaptureWithOutputDashGoesToStandardOutput) {
  Serve();
  const Outcome piped = Run({"capture", "4", "--from", "1", "--to", "15", "-o", "-"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
  Serve();
  const fs::path file = root_ / "tape.txt";
  ASSERT_EQ(Run({"capture", "4", "--from", "1", "--to", "15", "-o", file.string()}).status, 0);
  EXPECT_GT(Lines(ReadFile(file)).size(), 1u);
  EXPECT_EQ(piped.out, ReadFile(file));
  EXPECT_FALSE(fs::exists(root_ / "-"));

  Serve();
  ChildProcess::Options o = Program({});
  o.args = {"/bin/sh", "-c", std::string(TALPEX_PROGRAM) + " capture 4 -o - >/dev/full"};
  ChildProcess child(o);
  const Outcome full = Finish(child);
  EXPECT_EQ(full.status, 5) << full.err;
  EXPECT_EQ(full.err.rfind("talpex: standard output could not take every block (", 0), 0u)
      << full.err;
  EXPECT_EQ(Lines(full.err).size(), 1u) << full.err;
}

// --help of every subcommand: what it does, an example, the exit codes.
TEST_F(Talpex, EverySubcommandHasItsHelp) {
  for (const char* sub :
       {"send", "totals", "status", "tables", "reduction", "capture", "discover"}) {
    SCOPED_TRACE(sub);
    const Outcome r = Run({sub, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(std::string("talpex ") + sub), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Example:"), std::string::npos);
    for (const char* code : {"129  capture stopped by SIGHUP", "130  capture stopped by Ctrl-C",
                             "143  capture stopped by SIGTERM"})
      EXPECT_NE(r.out.find(code), std::string::npos) << code;
  }
  // QX is the default, and the help shows no value of a flag.
  const Outcome help = Run({"--help"});
  EXPECT_NE(help.out.find("--qx                        a printer of the QX line (the default)\n"),
            std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("--no-qx                     a printer outside the QX line\n"),
            std::string::npos)
      << help.out;
  EXPECT_EQ(help.out.find("{false}"), std::string::npos) << help.out;
  const Outcome version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("talpex ", 0), 0u);
}

// The progress of a capture shows on a terminal only.
TEST_F(Talpex, CaptureProgressShowsOnATerminalOnly) {
  Serve();
  const Outcome quiet = Run({"capture", "4", "-o", (root_ / "quiet.txt").string()});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  // script(1) runs it on a pseudo-terminal and copies the terminal to its output.
  ChildProcess::Options o = Program({});
  o.args = {"/usr/bin/script", "-qec",
            std::string(TALPEX_PROGRAM) + " capture 4 -o " + (root_ / "shown.txt").string(),
            "/dev/null"};
  ChildProcess child(o);
  const Outcome shown = Finish(child);
  EXPECT_EQ(shown.status, 0) << shown.out;
  const std::size_t blocks = Lines(ReadFile(root_ / "shown.txt")).size();
  EXPECT_NE(shown.out.find("\r" + std::to_string(blocks) + " blocks  "), std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("B/s  0:0"), std::string::npos) << shown.out;
}

// Replies in UTF-8, or as the printer's bytes with --raw.
TEST_F(Talpex, RepliesAreUtf8UnlessRaw) {
  Serve();
  const std::string bad = ".01" + std::string(10, 'x') + "}";
  EXPECT_NE(Run({"send", bad}).out.find("inv\xC3\xA1lido}"), std::string::npos);
  EXPECT_NE(Run({"--raw", "send", bad}).out.find("inv\xE1lido}"), std::string::npos);
  // Raw texts go out as they are: "\xC9" is "É" in Windows-1252 and Latin-1,
  // not UTF-8; without --raw it is refused as not UTF-8, --raw named.
  const Outcome latin1 = Run({"send", ".29\xC9}"});
  EXPECT_EQ(latin1.status, 2);
  EXPECT_EQ(latin1.err,
            "talpex: \".29\\xC9}\": not UTF-8 text; --raw sends its bytes as they are "
            "(Windows-1252)\n");
  EXPECT_NE(Run({"--raw", "send", ".29\xC9}"}).out.find(".-"), std::string::npos);
}

// The serial library's speed discovery finds a printer at another speed.
TEST_F(Talpex, DiscoverPrintsTheSpeedFound) {
  Serve(nullptr, false, 38400);
  const Outcome r = Run({"discover"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "38400\n");
}

// The technician password of command 34 never shows in the exchanges.
TEST_F(Talpex, VerboseMasksTheTechnicianPassword) {
  Serve();
  const std::string regs = std::string(22, '1') + std::string(21, '2') + std::string(16, '3');
  const Outcome r =
      Run({"--verbose", "send", ".34" + regs + "segredo" + std::string(23, ' ') + "}"});
  EXPECT_EQ(r.err.find("segredo"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("> .34" + regs + std::string(30, '*') + "}"), std::string::npos) << r.err;
}

}  // namespace
