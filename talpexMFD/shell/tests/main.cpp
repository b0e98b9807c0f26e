// The window tests run on the real toolkit, without a display.
#include <gtest/gtest.h>
#include <QApplication>

namespace {

QtMessageHandler toolkitHandler = nullptr;

// The offscreen platform cannot size a window frame; it says so on every
// fixed-size window. That is no news to these tests.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QStringLiteral("propagateSizeHints"))) return;
  toolkitHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  toolkitHandler = qInstallMessageHandler(QuietMessages);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Talpex MFD"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
