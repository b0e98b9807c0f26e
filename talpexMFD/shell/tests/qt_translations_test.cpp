// Qt's own dialogs speak Brazilian Portuguese, as the rest of the console:
// the save dialog the capture offers and the standard buttons.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

#include "dialogs.h"
#include "qt_translations.h"

namespace talpex::shell::testing {
namespace {

// Each test loads Qt's Brazilian Portuguese translation and fails at once if it cannot be found.
// TearDown removes it and deletes it, so no test inherits it.
class QtTranslationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    translator_ = LoadQtTranslations(*QCoreApplication::instance());
    ASSERT_NE(translator_, nullptr)
        << "qtbase_pt_BR.qm is neither beside the program (translations/) nor in Qt's folder";
  }
  void TearDown() override {
    QCoreApplication::removeTranslator(translator_);
    delete translator_;
  }

  QTranslator* translator_ = nullptr;
};

// The texts are sorted so the check does not depend on the order in which the platform lays out
// the buttons.
QStringList ButtonTexts(const QDialogButtonBox* box) {
  QStringList texts;
  for (const QAbstractButton* button : box->buttons()) texts << button->text();
  texts.sort();
  return texts;
}

TEST_F(QtTranslationsTest, TheSaveDialogSaysSalvarAndCancelar) {
  QStringList texts;
  // The zero-delay timer fires inside the modal dialog's event loop. It reads the buttons and
  // rejects the dialog, so saveFileName returns an empty name.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    const auto* box = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    texts = ButtonTexts(box);
    dialog->reject();
  });
  ToolkitDialogs dialogs;
  EXPECT_EQ(dialogs.saveFileName(nullptr, QStringLiteral("captura.txt"), QStringLiteral("txt")),
            QString());
  EXPECT_EQ(texts, (QStringList{QStringLiteral("&Salvar"), QStringLiteral("Cancelar")}));
}

TEST_F(QtTranslationsTest, TheStandardButtonsSpeakPortuguese) {
  QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                       QDialogButtonBox::No);
  // The sort is by character code, so the '&' (0x26) names come before "Cancelar" and "Salvar".
  EXPECT_EQ(ButtonTexts(&box), (QStringList{QStringLiteral("&Não"), QStringLiteral("&Sim"),
                                            QStringLiteral("Cancelar"), QStringLiteral("Salvar")}));
}

}  // namespace
}  // namespace talpex::shell::testing
