// The dialog kit's shared pieces: the confirm row's buttons and answers.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "app/app_platform.hpp"
#include "app/support/widget_app.hpp"
#include "widgets/dialogs/dialog_kit.hpp"

using namespace th;
using namespace th::dialog_kit;

namespace {

class ConfirmRowTest : public ::testing::Test {
protected:
    void SetUp() override { nav = h.openNavigator(new QWidget); }

    test::WindowHarness h;
    Navigator* nav = nullptr;
};

TEST_F(ConfirmRowTest, TheAnswerRowPutsCancelBeforeConfirmAndClosesWithTheirAnswers) {
    struct Case {
        const char* button;
        std::optional<bool> expected;
    };
    for (const Case& c : {Case{"kitCancel", false}, Case{"kitConfirm", true}}) {
        auto* card = new DialogCard(QStringLiteral("kitCard"), 320);
        auto* v = new QVBoxLayout(card);
        const ConfirmRow row =
            addAnswerRow(v, card, QStringLiteral("kitCancel"), QStringLiteral("kitConfirm"), QStringLiteral("#2E6B3E"));
        row.cancel->setText(QStringLiteral("Cancel"));
        row.confirm->setText(QStringLiteral("OK"));
        auto answer = nav->showDialogFor<bool>(card, barrier(true));
        h.advance(300);
        EXPECT_LT(row.cancel->x(), row.confirm->x()) << "cancel stands left of confirm";
        EXPECT_GT(row.cancel->x(), card->width() / 2) << "the row keeps to the right";
        EXPECT_EQ(row.cancel->nextInFocusChain(), row.confirm) << "tab goes from cancel to confirm";
        auto* button = card->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        QTest::mouseClick(button, Qt::LeftButton);
        h.advance(300);
        ASSERT_TRUE(answer.isDone()) << c.button;
        EXPECT_EQ(answer.result(), c.expected) << c.button;
    }
}

}  // namespace
