// The console's main window: the port and speed bands, the command pages,
// the model line, the send and cancel buttons, the reply panel and the
// status bar. Its sources by job: form_ecf_layout.cpp builds it,
// port_band.cpp holds the port band, form_ecf_pages.cpp the pages' life
// (activation, choice, model line), and form_ecf.cpp the operations, with
// the send cycle itself in the core (cycle/send_cycle.h).
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls.h"
#include "cycle/send_cycle.h"
#include "page/page_model.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStatusBar;
class QTimer;
class QToolButton;

namespace talpex {
class CommandLink;
}

namespace talpex::shell {

class CaptureWindow;
class Dialogs;
class HandlerHub;
class LinkRunner;
class PortBand;
class TFormSobre;

class TFormECF : public QWidget {
 public:
  // Where the pages' fields, composers and rules come from, by command number.
  using PageSource = std::function<const CommandPage*(int number)>;

  static constexpr int kCompactHeight = 120;  // outer heights, frame included
  static constexpr int kOpenHeight = 634;
  static constexpr int kClientWidth = 778;

  TFormECF(CommandLink& link, Dialogs& dialogs, PageSource pages, QWidget* parent = nullptr);
  ~TFormECF() override;

  // The window's operations, by the names of its event handlers.
  void FormActivate();
  void Timer1Timer();
  void Button2Click();
  void BtSairClick();
  void BtVeltoClick();
  void BtEnviaClick();
  void BtCancelaClick();
  void PageControl1Change();
  void LinhaPirelClick();
  void SetBusyCursor(int on);

  // Program state.
  const QString& commandNumber() const { return commandNumber_; }
  const std::string& commandText() const { return texts_.commandText; }
  const std::string& commandTail() const { return texts_.commandTail; }
  const std::string& replyText() const { return texts_.replyText; }
  ConsoleState& state() { return state_; }
  WidgetFields& fields() { return fields_; }
  ControlRegistry& controls() { return controls_; }
  QString statusText(int panel) const;
  TFormSobre* sobre() const { return sobre_; }
  CaptureWindow& capture() { return *capture_; }

  // Names the page tables define twice, and handlers whose control no page
  // holds: both are faults of the tables.
  const std::vector<std::string>& nameClashes() const { return clashes_; }
  const std::vector<std::string>& unresolvedHandlers() const { return unresolved_; }

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  class CycleWindow;
  class RunnerExchange;

  void buildWindow();
  QWidget* buildPages();
  QWidget* buildCommandBand();
  QWidget* buildReplyPanel();
  void registerWindowControls();
  void wireHandlers();
  void applyModelLine(bool atStart);
  void syncState();
  void runHandler(void (*run)(Fields&, ConsoleState&));
  void resetCaptureView();
  void holdForCapture(bool on);
  void showCommand(std::string_view command);
  void setOuterHeight(int height);
  void showMessage(const QString& text);
  // The record of a command number among the window's pages, or null.
  const CommandPage* recordOf(int number) const;
  // Every field of the window's pages, page by page.
  void forEachField(const std::function<void(const FieldSpec&)>& visit) const;
  std::string sendDuringCapture(std::string_view command);

  std::unique_ptr<LinkRunner> runner_;  // every call of the command link goes through it
  Dialogs& dialogs_;
  PageSource pages_;
  std::vector<const CommandPage*> records_;  // the selectors' pages, in their order
  ControlRegistry controls_;
  WidgetFields fields_;
  ConsoleState state_;
  HandlerHub* hub_ = nullptr;
  CaptureWindow* capture_ = nullptr;
  bool sendWasEnabled_ = false;  // "&Enviar" before a capture run held it

  QString commandNumber_;
  CycleTexts texts_;  // CommandText, CommandTail, ReplyText

  bool activated_ = false;
  int outerHeight_ = kCompactHeight;
  std::vector<std::string> clashes_;
  std::vector<std::string> unresolved_;

  QWidget* form_ = nullptr;
  PortBand* portBand_ = nullptr;
  QWidget* pageControl_ = nullptr;
  QButtonGroup* selectors_ = nullptr;
  QWidget* selectorArea_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QRadioButton* linhaKova_ = nullptr;
  QRadioButton* linhaPirel_ = nullptr;
  QCheckBox* linhaQX_ = nullptr;
  QPushButton* btEnvia_ = nullptr;
  QPushButton* btCancela_ = nullptr;
  QToolButton* btVelto_ = nullptr;
  QToolButton* btSair_ = nullptr;
  QPlainTextEdit* memoComando_ = nullptr;
  QPlainTextEdit* memoResposta_ = nullptr;
  QStatusBar* barra_ = nullptr;
  std::array<QLabel*, 3> panels_{};
  QTimer* timer_ = nullptr;
  TFormSobre* sobre_ = nullptr;
};

}  // namespace talpex::shell
