// The expedition dialog: how it splits the faction's reserves over the six positions and reallocates when
// a type changes, what its answer carries, when confirm is possible, its texts in each locale, and pictures.
#include "order_dialog_fixture.hpp"
#include "widgets/dialogs/expedition_dialog.hpp"

using namespace th;

namespace {

using P = ArmyPosition;
using T = TroopType;

// Builds a faction that differs between cases only in its three reserve counts. The id and name
// stay fixed for every case.
Faction reserves(int cavalry, int archers, int spearmen) {
    Faction f;
    f.id = 1;
    f.name = "曹操";
    f.reserveCavalry = cavalry;
    f.reserveArcher = archers;
    f.reserveSpearman = spearmen;
    return f;
}

// Reads the six counts by casting 0 to 5 to ArmyPosition. It therefore relies on the positions
// being numbered 0 to 5 in the order the expected arrays use.
std::array<int, 6> countsOf(const ExpeditionDialog& d) {
    std::array<int, 6> out{};
    for (int i = 0; i < 6; ++i) out[i] = d.troops(static_cast<P>(i));
    return out;
}

class ExpeditionDialogTest : public test::OrderDialogTest {
protected:
    void SetUp() override {
        OrderDialogTest::SetUp();
        // Returns when the base fixture's setup failed fatally, so game is never read after a
        // failed setup.
        if (HasFatalFailure()) return;
        officer = game->officers.at(1);
    }
    Officer officer;
};

TEST_F(ExpeditionDialogTest, FirstAllocationTakesEachTypeInPositionOrderUpToAThousand) {
    struct Case {
        const char* name;
        Faction faction;
        std::array<int, 6> counts;
        std::array<int, 3> remaining;
    };
    // The starting types are cavalry for the main force and vanguard, archers for both wings and
    // spearmen for both reserves. Each type is handed out in position order, at most 1000 to a
    // position. In "short cavalry", 1500 cavalry give the main force 1000 and the vanguard 500,
    // 3000 archers give each wing 1000 and leave 1000, and no spearmen leave both reserves at 0. A
    // negative reserve gives nothing and is reported back unchanged as -300.
    const std::vector<Case> cases = {
        {"no reserves", reserves(0, 0, 0), {0, 0, 0, 0, 0, 0}, {0, 0, 0}},
        {"cavalry only", reserves(2500, 0, 0), {1000, 1000, 0, 0, 0, 0}, {500, 0, 0}},
        {"short cavalry", reserves(1500, 3000, 0), {1000, 500, 1000, 1000, 0, 0}, {0, 1000, 0}},
        {"plenty", reserves(6000, 7000, 9000), {1000, 1000, 1000, 1000, 1000, 1000}, {4000, 5000, 7000}},
        {"damaged negative reserve", reserves(-300, 400, 0), {0, 0, 400, 0, 0, 0}, {-300, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpeditionDialog d(officer, c.faction);
        EXPECT_EQ(countsOf(d), c.counts);
        EXPECT_EQ(d.remainingReserve(T::cavalry), c.remaining[0]);
        EXPECT_EQ(d.remainingReserve(T::archer), c.remaining[1]);
        EXPECT_EQ(d.remainingReserve(T::spearman), c.remaining[2]);
        int total = 0;
        for (int n : c.counts) total += n;
        // The total is the sum of the six counts, e.g. 1000+500+1000+1000 = 4000 for the short
        // cavalry case.
        EXPECT_EQ(d.totalTroops(), total);
    }
}

TEST_F(ExpeditionDialogTest, ATypeChangeReallocatesFromTheFullReserves) {
    ExpeditionDialog d(officer, reserves(1500, 3000, 0));
    // A type change recomputes every position from the full reserves in position order, not only
    // the tapped one.
    d.cycleTroopType(P::mainForce);
    EXPECT_EQ(d.troopType(P::mainForce), T::archer);
    EXPECT_EQ(countsOf(d), (std::array<int, 6>{1000, 1000, 1000, 1000, 0, 0}))
        << "the main force takes archers first; the vanguard now has all the cavalry it wants";
    // 4000 is three archer positions at 1000 each, which use all 3000 archers, plus the vanguard's
    // 1000 cavalry, which leaves 500 cavalry.
    EXPECT_EQ(d.totalTroops(), 4000);
    EXPECT_EQ(d.remainingReserve(T::cavalry), 500);
    EXPECT_EQ(d.remainingReserve(T::archer), 0);

    // An earlier position can take a later one's share: the vanguard to archers empties the right wing.
    ExpeditionDialog e(officer, reserves(0, 2000, 0));
    EXPECT_EQ(countsOf(e), (std::array<int, 6>{0, 0, 1000, 1000, 0, 0}));
    // With only 2000 archers, the vanguard comes before both wings. After the change it and the
    // left wing take 1000 each, and the right wing gets none.
    e.cycleTroopType(P::vanguard);
    EXPECT_EQ(countsOf(e), (std::array<int, 6>{0, 1000, 1000, 0, 0, 0}));

    // Three taps come back to the first type and the first allocation.
    ExpeditionDialog f(officer, reserves(1500, 3000, 0));
    const auto before = countsOf(f);
    // Types cycle cavalry, archer, spearman and back to cavalry. Three taps from spearmen
    // therefore land on spearmen again, and the recomputed counts must equal the first allocation.
    for (int i = 0; i < 3; ++i) f.cycleTroopType(P::leftReserve);
    EXPECT_EQ(f.troopType(P::leftReserve), T::spearman);
    EXPECT_EQ(countsOf(f), before);
}

TEST_F(ExpeditionDialogTest, ConfirmAnswersTheShownFormationInKeyOrder) {
    auto answer = ExpeditionDialog::show(page, officer, reserves(1500, 3000, 0));
    // Advancing 300 ms lets the dialog finish opening before its widgets are queried. Depth 2
    // means the dialog stands above the page.
    h.advance(300);
    ASSERT_EQ(nav->depth(), 2);
    click(QStringLiteral("expeditionChip_mainForce"));  // cavalry -> archers
    EXPECT_EQ(child<QLabel>(QStringLiteral("expeditionCount_vanguard"))->text(), QStringLiteral("1000"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("expeditionTotalValue"))->text(), QStringLiteral("4000"));
    // The reserves line shows what is left after the reallocation: 500 cavalry, no archers and no
    // spearmen.
    EXPECT_EQ(child<QLabel>(QStringLiteral("expeditionReserves"))->text(),
              QString::fromUtf8("预备兵：骑500 弓0 枪0"));
    click(QStringLiteral("expeditionConfirm"));
    ASSERT_TRUE(answer.isDone());
    ASSERT_TRUE(answer.result());
    const ExpeditionAnswer& a = *answer.result();
    std::vector<std::string> keys;
    // Collects the keys in the answer's own iteration order. The expected list runs by position,
    // each count before its type, then morale and the total. That is not alphabetical, so
    // ExpeditionAnswer must keep this order.
    for (const auto& [k, v] : a) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"mainForce", "mainForceType", "vanguard", "vanguardType", "leftWing",
                                              "leftWingType", "rightWing", "rightWingType", "leftReserve",
                                              "leftReserveType", "rightReserve", "rightReserveType", "morale",
                                              "totalTroops"}));
    EXPECT_EQ(std::get<TroopType>(a.at("mainForceType")), T::archer);
    EXPECT_EQ(std::get<TroopType>(a.at("vanguardType")), T::cavalry);
    EXPECT_EQ(std::get<TroopType>(a.at("rightReserveType")), T::spearman);
    EXPECT_EQ(std::get<int>(a.at("mainForce")), 1000);
    EXPECT_EQ(std::get<int>(a.at("vanguard")), 1000);
    EXPECT_EQ(std::get<int>(a.at("leftReserve")), 0);
    EXPECT_EQ(std::get<int>(a.at("morale")), 200);
    EXPECT_EQ(std::get<int>(a.at("totalTroops")), 4000);
    // Confirming removes the dialog's route and leaves only the page.
    EXPECT_EQ(nav->depth(), 1);
}

TEST_F(ExpeditionDialogTest, CancelAndTapOutsideAnswerNone) {
    // Both ways of dismissing must finish the answer with no value, so a caller sees the same
    // result for cancel and for a tap outside.
    for (const bool byButton : {true, false}) {
        auto answer = ExpeditionDialog::show(page, officer, reserves(2500, 0, 0));
        h.advance(300);
        if (byButton)
            click(QStringLiteral("expeditionCancel"));
        else
            tapOutside();
        ASSERT_TRUE(answer.isDone());
        EXPECT_EQ(answer.result(), std::nullopt);
    }
}

TEST_F(ExpeditionDialogTest, WithNoTroopsConfirmIsDimmedAndIgnored) {
    auto answer = ExpeditionDialog::show(page, officer, reserves(0, 0, 0));
    h.advance(300);
    EXPECT_EQ(child<QLabel>(QStringLiteral("expeditionTotalValue"))->text(), QStringLiteral("0"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("expeditionReserves"))->text(),
              QString::fromUtf8("预备兵：骑0 弓0 枪0"));
    click(QStringLiteral("expeditionConfirm"));
    // With a total of zero the confirm click does nothing: the answer stays pending and the dialog
    // stays at depth 2. The button is drawn at 0.4 opacity through its graphics effect.
    EXPECT_FALSE(answer.isDone());
    EXPECT_EQ(nav->depth(), 2);
    auto* effect = child<QPushButton>(QStringLiteral("expeditionConfirm"))->graphicsEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->property("opacity").toDouble(), 0.4);
}

TEST_F(ExpeditionDialogTest, TroopTypeNamesRoundTrip) {
    for (T type : {T::cavalry, T::archer, T::spearman}) EXPECT_EQ(troopTypeFromName(troopTypeName(type)), type);
    // Lookup matches only the exact names troopTypeName gives, so a capitalised "Cavalry" is not
    // recognised.
    EXPECT_EQ(troopTypeFromName("Cavalry"), std::nullopt);
    EXPECT_EQ(nextTroopType(T::spearman), T::cavalry);
}

TEST_F(ExpeditionDialogTest, TextsInEveryLocaleFitAndArePictured) {
    for (const auto& [locale, tag] : test::fourLocales()) {
        SCOPED_TRACE(tag);
        LocaleSettings::setLocale(locale);
        auto answer = ExpeditionDialog::show(page, officer, reserves(2400, 1800, 1500));
        expectNothingClipped();
        // English gets a wider card (560 against 520) and position labels 90 wide against 32.
        EXPECT_EQ(top()->width(), locale == AppLocale::en ? 560 : 520);
        EXPECT_EQ(child<QWidget>(QStringLiteral("expeditionPosition_mainForce"))->width(),
                  locale == AppLocale::en ? 90 : 32);
        if (locale == AppLocale::en) {
            // The English ability line here lists strength, intelligence, command and politics
            // with colons. The officer details card uses another order and no colons.
            EXPECT_EQ(child<QLabel>(QStringLiteral("expeditionAbilities"))->text(),
                      QStringLiteral("STR:72 INT:93 CMD:97 POL:94"));
            EXPECT_EQ(child<QWidget>(QStringLiteral("expeditionChip_leftWing"))->property("typeLabel").toString(),
                      QStringLiteral("Archers"));
        }
        picture(std::string("expedition_") + tag);
        tapOutside();
    }
    // A window only 420 high with empty reserves checks that the Japanese dialog's height still
    // fits inside it.
    resizeWindow(800, 420);
    LocaleSettings::setLocale(AppLocale::ja);
    auto low = ExpeditionDialog::show(page, officer, reserves(0, 0, 0));
    h.advance(300);
    EXPECT_LE(top()->height(), 420);
    picture("expedition_low_window_empty_ja");
}

}  // namespace
