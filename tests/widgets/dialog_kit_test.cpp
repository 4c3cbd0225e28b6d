// The dialog kit's shared pieces: the portrait in its looks, and the confirm row's buttons and answers.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "app/app_platform.hpp"
#include "app/fonts.hpp"
#include "app/support/widget_app.hpp"
#include "widgets/dialogs/dialog_kit.hpp"

using namespace th;
using namespace th::dialog_kit;

namespace {

// kMissing is a path expected not to exist, so the portraits built from it draw their fallback.
const char* kPicture = "assets/officers/丁奉.png";
const char* kMissing = "assets/officers/nobody-at-all.png";

class DialogKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ensureWidgetApp();
        previousDataDir = AppPlatform::dataDir();
        // Relative asset paths such as kPicture resolve against the data dir, so it is pointed at
        // the parent of the assets folder; TearDown restores the previous one for later tests.
        AppPlatform::setDataDir(std::filesystem::path(TH_ASSETS_DIR).parent_path());
    }
    void TearDown() override { AppPlatform::setDataDir(previousDataDir); }

    static QImage render(QWidget& w) {
        // Drawing onto a transparent image with only DrawChildren, and no window background,
        // leaves every pixel the widget does not paint at alpha 0; the missing-picture test relies
        // on this.
        QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);  // no window ground under it
        return image;
    }

    std::filesystem::path previousDataDir;
};

TEST_F(DialogKitTest, APortraitTakesTheSizeOfItsLook) {
    const QFont captionFont = Fonts::ui(12);
    struct Case {
        const char* name;
        PortraitLook look;
        QSize expected;
    };
    const Case cases[] = {
        {"a plain circle", {.size = 52}, {52, 52}},
        {"a rounded square", {.size = 40, .cornerRadius = 6, .margin = 0}, {40, 40}},
        {"a glow keeps its margin inside", {.size = 60, .margin = 4, .glow = true}, {60, 60}},
        {"a caption widens and lengthens it",
         {.size = 48, .caption = QStringLiteral("曹操"), .captionFont = captionFont},
         {56, 48 + 4 + QFontMetrics(captionFont).height()}},
    };
    for (const auto& c : cases) {
        Portrait p(nullptr, kPicture, c.look);
        EXPECT_EQ(p.size(), c.expected) << c.name;
        EXPECT_EQ(p.minimumSize(), p.maximumSize()) << c.name << ": a portrait never stretches";
    }
}

TEST_F(DialogKitTest, AMissingPictureShowsTheGroundWithTheFallbackInsideTheShapeOnly) {
    const QColor ground = QColor::fromRgba(0xFF5C4020);
    // An invalid frame colour (QColor()) means no frame is drawn, so the ground colour reaches the
    // shape's edge.
    Portrait circle(nullptr, kMissing, {.size = 40, .ground = ground, .frame = QColor()});
    Portrait square(nullptr, kMissing,
                    {.size = 40, .cornerRadius = 6, .margin = 0, .ground = ground, .frame = QColor()});
    EXPECT_FALSE(circle.hasPicture());
    const QImage c = render(circle);
    const QImage s = render(square);
    // Pixel (1,1) lies outside the circle and stays transparent; (20,4) is inside the circle but
    // above the fallback icon, so it shows the bare ground.
    EXPECT_EQ(c.pixelColor(1, 1).alpha(), 0) << "the corner lies outside a circle";
    EXPECT_EQ(c.pixelColor(20, 4), ground) << "inside the circle, clear of the icon";
    EXPECT_EQ(s.pixelColor(20, 1).rgb(), ground.rgb()) << "a square is filled up to its edge";
}

TEST_F(DialogKitTest, TheFallbackTextFollowsItsSetterAndAPictureHidesIt) {
    const PortraitLook look{.size = 40, .fallbackText = QStringLiteral("A"), .fallbackTextSize = 18};
    Portrait missing(nullptr, kMissing, look);
    const QImage before = render(missing);
    // Changing the fallback text must redraw the portrait, as it does after a language switch.
    missing.setFallbackText(QStringLiteral("W"));
    EXPECT_NE(render(missing), before) << "a language switch redraws the initial";

    Portrait shown(nullptr, kPicture, look);
    ASSERT_TRUE(shown.hasPicture());
    Portrait shownOther(nullptr, kPicture, look);
    shownOther.setFallbackText(QStringLiteral("W"));
    EXPECT_EQ(render(shown), render(shownOther)) << "with a picture the fallback is never drawn";
}

TEST_F(DialogKitTest, AGreyscaleLookDrawsThePictureWithoutColour) {
    // Samples the central 20×20 pixels (10 to 29 on each axis); any pixel whose three channels
    // differ counts as colour.
    auto hasColour = [](const QImage& image) {
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 30; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() != c.green() || c.green() != c.blue()) return true;
            }
        return false;
    };
    Portrait colour(nullptr, kPicture, {.size = 40});
    Portrait grey(nullptr, kPicture, {.size = 40, .greyscale = true});
    EXPECT_TRUE(hasColour(render(colour)));
    EXPECT_FALSE(hasColour(render(grey)));
}

class ConfirmRowTest : public ::testing::Test {
protected:
    // Each test opens a navigator on a blank page, so dialogs can be shown on top of it.
    void SetUp() override { nav = h.openNavigator(new QWidget); }

    test::WindowHarness h;
    Navigator* nav = nullptr;
};

TEST_F(ConfirmRowTest, TheAnswerRowPutsCancelBeforeConfirmAndClosesWithTheirAnswers) {
    struct Case {
        const char* button;
        std::optional<bool> expected;
    };
    // A fresh card is built each round, because the previous dialog closed with its answer; Cancel
    // must answer false and Confirm true.
    for (const Case& c : {Case{"kitCancel", false}, Case{"kitConfirm", true}}) {
        auto* card = new DialogCard(QStringLiteral("kitCard"), 320);
        auto* v = new QVBoxLayout(card);
        const ConfirmRow row =
            addAnswerRow(v, card, QStringLiteral("kitCancel"), QStringLiteral("kitConfirm"), QStringLiteral("#2E6B3E"));
        row.cancel->setText(QStringLiteral("Cancel"));
        row.confirm->setText(QStringLiteral("OK"));
        // barrier(true) makes the dialog dismissible by a barrier tap; only the button clicks are
        // used here.
        auto answer = nav->showDialogFor<bool>(card, barrier(true));
        h.advance(300);
        EXPECT_LT(row.cancel->x(), row.confirm->x()) << "cancel stands left of confirm";
        // The cancel button starting past the middle of the card shows that the whole row is
        // aligned to the right.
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
