// The shipped officer portraits against the program's portrait rule: every officer the rule gives a portrait
// has a decodable, square, high-density picture, as do the stand-in and the advisor; no two are the same
// picture; and a contact sheet of them all is left under the build folder for review.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/support/gui_app.hpp"
#include "pack/data_service.hpp"

using namespace th;

namespace {

// Twice the largest size a screen draws a portrait at (80 x 80 in the recruitment notice).
constexpr int kMinPortraitSize = 160;

const std::filesystem::path kRoot = std::filesystem::path(TH_ASSETS_DIR).parent_path();

struct Portrait {
    std::string label;
    std::string path;  // bundle-relative, as the program asks for it
};

/// The portraits the program will ask for: the rule applied to every officer of the pack, then the two
/// fixed pictures.
std::vector<Portrait> expectedPortraits() {
    std::ifstream in(kRoot / "assets/packs/veltrim/pack_v1/data/officers.json");
    const auto doc = nlohmann::json::parse(in);
    std::vector<Portrait> out;
    std::set<std::string> seen;
    for (const auto& rec : doc.at("officers")) {
        const std::string name = rec.at("name_simp").get<std::string>();
        const std::string path = DataService::getOfficerAvatarPath(name);
        if (path != "assets/officers/default.png" && seen.insert(path).second) out.push_back({name, path});
    }
    out.push_back({"default", "assets/officers/default.png"});
    out.push_back({"guider", "assets/officers/guider.png"});
    return out;
}

QImage load(const Portrait& p) {
    return QImage(QString::fromStdString((kRoot / std::filesystem::path(p.path)).string()));
}

class OfficerPortraitsTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensureGuiApp(); }
};

TEST_F(OfficerPortraitsTest, EveryPortraitTheRuleNamesIsASquareHighDensityPicture) {
    const auto portraits = expectedPortraits();
    ASSERT_GT(portraits.size(), 2u) << "the rule gave no officer a portrait";
    std::optional<QSize> common;
    for (const auto& p : portraits) {
        const QImage img = load(p);
        ASSERT_FALSE(img.isNull()) << p.path << " is missing or does not decode";
        EXPECT_EQ(img.width(), img.height()) << p.path;
        EXPECT_GE(img.width(), kMinPortraitSize) << p.path;
        if (!common) common = img.size();
        EXPECT_EQ(img.size(), *common) << p.path << ": every portrait is drawn at one size";
        // no transparent pixels: the screens crop the picture into circles and squares over any background
        EXPECT_FALSE(img.hasAlphaChannel() && img.convertToFormat(QImage::Format_ARGB32).pixelColor(0, 0).alpha() < 255)
            << p.path;
    }
}

TEST_F(OfficerPortraitsTest, NoStrayFilesAndNoTwoPortraitsAlike) {
    std::set<std::string> expected;
    for (const auto& p : expectedPortraits()) expected.insert(std::filesystem::path(p.path).filename().string());
    std::map<QByteArray, std::string> byHash;
    for (const auto& entry : std::filesystem::directory_iterator(kRoot / "assets/officers")) {
        const std::string file = entry.path().filename().string();
        EXPECT_TRUE(expected.contains(file)) << file << " is a portrait no officer uses";
        const QImage img(QString::fromStdString(entry.path().string()));
        if (img.isNull()) continue;  // reported by the test above
        const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
        const QByteArray hash = QCryptographicHash::hash(
            QByteArrayView(reinterpret_cast<const char*>(rgb.constBits()), rgb.sizeInBytes()), QCryptographicHash::Sha1);
        const auto [it, inserted] = byHash.emplace(hash, file);
        EXPECT_TRUE(inserted) << file << " is the same picture as " << it->second;
    }
}

TEST_F(OfficerPortraitsTest, WritesAContactSheetForReview) {
    const auto portraits = expectedPortraits();
    constexpr int cell = 96, label = 20, cols = 14;
    const int rows = (static_cast<int>(portraits.size()) + cols - 1) / cols;
    QImage sheet(cols * cell, rows * (cell + label), QImage::Format_RGB32);
    sheet.fill(QColor(40, 34, 30));
    {
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(13);
        painter.setFont(font);
        painter.setPen(QColor(230, 210, 170));
        for (std::size_t i = 0; i < portraits.size(); ++i) {
            const int x = static_cast<int>(i % cols) * cell, y = static_cast<int>(i / cols) * (cell + label);
            const QImage img = load(portraits[i]);
            ASSERT_FALSE(img.isNull()) << portraits[i].path;
            painter.drawImage(QRect(x + 2, y + 2, cell - 4, cell - 4), img);
            painter.drawText(QRect(x, y + cell, cell, label), Qt::AlignCenter, QString::fromStdString(portraits[i].label));
        }
    }
    const auto out = test::testOutputDir() / "officer_portraits_contact_sheet.png";
    ASSERT_TRUE(sheet.save(QString::fromStdString(out.string())));
}

}  // namespace
