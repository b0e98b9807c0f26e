// Every command's record against itself: its controls are well formed, and
// the names its composer and rules read and write are controls of its page
// (or of the page named below): a name misspelt on either side would
// otherwise read as empty in the window and go out as an empty piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <string>

#include "commands/registry.h"
#include "page/page_controls.h"
#include "velto/cp1252.h"

namespace talpex {
namespace {

// Fields of other pages that a page's code touches, with their page.
const std::map<std::string, int, std::less<>> kFieldsOfOtherPages = {
    {"EdBanco", 24},  {"EdValor24", 24}, {"EdItem", 4},   {"EdRedIni", 15},
    {"EdRedFim", 15}, {"EdSnIni", 65},   {"EdSnFim", 65},
};

// Controls the window itself holds, which pages name: its buttons, model
// line and reply areas, and the capture view over the capture page.
const std::set<std::string, std::less<>> kWindowControls = {
    "BtEnvia",     "BtCancela",    "LinhaKova", "LinhaPirel", "LinhaQX",
    "MemoComando", "MemoResposta", "Tempo",     "Memosn",     "BtVolta",
};

bool OnPage(const CommandPage& page, std::string_view name) {
  return kWindowControls.contains(name) ||
         std::ranges::any_of(page.fields, [&](const FieldSpec& f) { return name == f.name; });
}

// The printer as a reply hook reaches it: each block-wise reading ends at
// once.
class EndOfData : public Exchange {
 public:
  std::string send(std::string_view) override { return ".]}"; }
};

// Runs a page's composer, every rule and its reply hook with every choice of
// each radio button and box, with the start texts and with every text
// filled or emptied, in every printer line and with both price decimals, so that each
// branch reads its names; every name touched comes back.
std::set<std::string, std::less<>> TouchedEveryWay(const CommandPage& page) {
  std::vector<const FieldSpec*> choices = {nullptr};
  for (const FieldSpec& spec : page.fields)
    if (spec.kind == FieldKind::Radio || spec.kind == FieldKind::Check) choices.push_back(&spec);
  std::set<std::string, std::less<>> touched;
  for (PrinterLine line : {PrinterLine::Kova, PrinterLine::Pirel})
    for (bool qx : {false, true})
      for (int decimals : {2, 3})
        for (const char* every : {"", "1", "start"})
          for (const FieldSpec* choice : choices) {
            PageControls f(page);
            f.state.line = line;
            f.state.qx = qx;
            f.state.unitPriceDecimals = decimals;
            const bool filled = std::string_view(every) == "1";
            if (std::string_view(every) != "start")
              for (auto& [name, text] : f.texts) text = every;
            if (choice != nullptr && choice->kind == FieldKind::Radio) f.choose(choice->name);
            if (choice != nullptr && choice->kind == FieldKind::Check)
              f.checks[choice->name] = !f.checks[choice->name];
            f.touched.clear();
            // An error a rule reports ends only that run; what it touched counts.
            try {
              f.compose(page.number);
            } catch (const std::exception&) {
            }
            for (const Handler& h : page.handlers) {
              try {
                f.run(h.control, h.event);
              } catch (const std::exception&) {
              }
            }
            if (page.onReply) {
              EndOfData printer;
              std::string reply = ".+" + std::string(300, filled ? '1' : '0') + "}";
              try {
                page.onReply(f, f.state, printer, reply);
              } catch (const std::exception&) {
              }
            }
            touched.merge(f.touched);
          }
  return touched;
}

TEST(RecordTables, EveryRecordIsFoundByItsNumberInOrder) {
  int previous = 0;
  for (const CommandPage* page : AllCommands()) {
    EXPECT_GT(page->number, previous);
    previous = page->number;
    EXPECT_EQ(FindCommand(page->number), page) << page->number;
    EXPECT_NE(page->compose, nullptr) << page->number;
  }
  EXPECT_EQ(previous, 65);
}

TEST(RecordTables, ControlsAreUniqueAndWellFormed) {
  std::map<std::string, int, std::less<>> owners;
  for (const CommandPage* page : AllCommands()) {
    SCOPED_TRACE("ESC." + std::to_string(page->number));
    std::map<std::string, int, std::less<>> checkedInGroup;
    for (const FieldSpec& spec : page->fields) {
      const auto [it, fresh] = owners.emplace(spec.name, page->number);
      EXPECT_TRUE(fresh) << spec.name << " also on page " << it->second;
      EXPECT_TRUE(velto::Utf8ToCp1252(spec.initial).has_value()) << spec.name;
      const std::string_view group = spec.group;
      if (spec.kind == FieldKind::Radio) {
        EXPECT_FALSE(group.empty()) << spec.name << " belongs to no group";
        if (std::string_view(spec.initial) == "1") ++checkedInGroup[spec.group];
      } else if (!group.empty()) {
        const auto frame =
            std::ranges::find_if(page->fields, [&](const FieldSpec& f) { return group == f.name; });
        ASSERT_NE(frame, page->fields.end()) << spec.name << " sits in no frame " << group;
        EXPECT_EQ(frame->kind, FieldKind::Group) << spec.name;
      }
      if (spec.kind == FieldKind::Spin) {
        const int value = std::stoi(spec.initial);
        EXPECT_LE(spec.minimum, value) << spec.name;
        EXPECT_LE(value, spec.maximum) << spec.name;
      }
      if (spec.kind == FieldKind::Combo) {
        const std::string_view items = spec.initial;
        EXPECT_GE(spec.shownItem, 0) << spec.name;
        EXPECT_LE(spec.shownItem, std::ranges::count(items, '\n')) << spec.name;
      }
    }
    for (const auto& [group, count] : checkedInGroup) EXPECT_LE(count, 1) << group;
    for (const Handler& h : page->handlers)
      EXPECT_TRUE(OnPage(*page, h.control)) << h.control << " is handled but not on the page";
  }
}

TEST(RecordTables, CodeTouchesOnlyControlsThatExist) {
  for (const CommandPage* page : AllCommands()) {
    SCOPED_TRACE("ESC." + std::to_string(page->number));
    for (const std::string& name : TouchedEveryWay(*page)) {
      if (OnPage(*page, name)) continue;
      const auto other = kFieldsOfOtherPages.find(name);
      if (other == kFieldsOfOtherPages.end()) {
        ADD_FAILURE() << name << " is on no page";
        continue;
      }
      const CommandPage* owner = FindCommand(other->second);
      ASSERT_NE(owner, nullptr) << other->second;
      EXPECT_TRUE(OnPage(*owner, name)) << name << " is not on page " << other->second;
    }
  }
}

// A radio button is read when a button of its group is: the "no" of a
// yes/no pair, or the last choice of a list, is what the others leave.
bool GroupRead(const CommandPage& page, const FieldSpec& radio,
               const std::set<std::string, std::less<>>& touched) {
  return std::ranges::any_of(page.fields, [&](const FieldSpec& f) {
    return f.kind == FieldKind::Radio && std::string_view(f.group) == radio.group &&
           touched.contains(f.name);
  });
}

// Controls that are shown only: the command's fixed text stands for them.
const std::set<std::string, std::less<>> kShownOnly = {"EdJornal"};

TEST(RecordTables, EveryDataControlIsRead) {
  for (const CommandPage* page : AllCommands()) {
    SCOPED_TRACE("ESC." + std::to_string(page->number));
    const auto touched = TouchedEveryWay(*page);
    for (const FieldSpec& spec : page->fields) {
      if (spec.kind == FieldKind::Group || spec.kind == FieldKind::Button) continue;
      if (kShownOnly.contains(spec.name)) continue;
      if (spec.kind == FieldKind::Radio && GroupRead(*page, spec, touched)) continue;
      EXPECT_TRUE(touched.contains(spec.name)) << spec.name << " is never read";
    }
  }
}

}  // namespace
}  // namespace talpex
