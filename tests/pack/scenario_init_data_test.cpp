// Reading "scenarios.json": every format fault with its exact message, the check order, the type
// errors, and the values that are accepted.
#include <gtest/gtest.h>

#include <functional>

#include "pack/scenario_init_data.hpp"

using namespace th;

namespace {

/// A valid file: one chapter with one faction, one city and one officer present at the start.
Json validDocument() {
    // Each call parses a new copy, so one case's edits never reach the next. The edits below
    // depend on this shape: one chapter with one faction, one city and one officer, each at index
    // 0.
    return Json::parse(R"({
      "version": 1,
      "scenarios": [{
        "chapter": 1, "title": "群雄割据", "title_trad": "群雄割據", "start_date": "196-09-01",
        "factions": [{"id": 1, "name": "曹操", "capital_city_idx": 0, "capital_name": "许昌", "city_count": 1,
                      "officer_count": 1, "funds_init": 100, "reserve_cavalry_init": 1, "reserve_archer_init": 2,
                      "reserve_spearman_init": 3}],
        "cities": [{"idx": 0, "name": "许昌", "owner_id": 1, "production_init": 10, "city_soldiers_init": 20,
                    "disaster": 30, "rise_rate": 4}],
        "officers": [{"name": "曹操", "officer_id": 1, "status": "initial", "faction_id": 1}]
      }]
    })");
}

// These return references into the document, so a case's lambda edits it in place. They only work
// while the document keeps the shape of validDocument.
Json& chapter(Json& d) { return d["scenarios"][0]; }
Json& faction(Json& d) { return chapter(d)["factions"][0]; }
Json& city(Json& d) { return chapter(d)["cities"][0]; }
Json& officer(Json& d) { return chapter(d)["officers"][0]; }

/// Turns the first officer into one who joins mid-chapter.
void midChapter(Json& d) {
    // faction_id is removed so that only the mid-chapter keys remain. The cases that follow then
    // drop one of those keys to reach its message.
    officer(d)["status"] = "can_join_mid_chapter";
    officer(d).erase("faction_id");
    officer(d)["appear_year"] = 200;
    officer(d)["scheduled_faction_id"] = 1;
}

// One table row: a label printed on failure, an edit applied to a fresh valid document, and the
// expected text. That text is the full message here, and the key path in the type-error test.
struct FormatCase {
    const char* name;
    std::function<void(Json&)> change;
    const char* message;
};

/// The message of the ScenarioFormatError that reading `doc` raises, or what happened instead.
std::string formatErrorOf(const Json& doc) {
    // All three outcomes come back as text, so a failed EXPECT_EQ shows what really happened: the
    // format message, any other exception prefixed "<other error>", or "<no error>".
    try {
        ScenarioInitData::fromJson(doc);
    } catch (const ScenarioFormatError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("<other error> ") + e.what();
    }
    return "<no error>";
}

// Each row breaks exactly one field. The message names the section, the key, the kind expected and
// the kind found. A missing key reads as null, e.g. "faction.city_count must be an int, got null".
TEST(ScenarioInitDataTest, EveryFormatFaultHasItsMessage) {
    const FormatCase cases[] = {
        {"version text", [](Json& d) { d["version"] = "1"; }, "scenario_init.version must be an int, got string"},
        {"scenarios object", [](Json& d) { d["scenarios"] = Json::object(); },
         "scenario_init.scenarios must be a list"},
        {"chapter missing", [](Json& d) { chapter(d).erase("chapter"); }, "scenario.chapter must be an int, got null"},
        {"title number", [](Json& d) { chapter(d)["title"] = 5; }, "scenario.title must be a string, got number"},
        {"start_date null", [](Json& d) { chapter(d)["start_date"] = nullptr; },
         "scenario.start_date must be a string, got null"},
        {"factions object", [](Json& d) { chapter(d)["factions"] = Json::object(); },
         "scenario.factions must be a list"},
        {"cities text", [](Json& d) { chapter(d)["cities"] = "x"; }, "scenario.cities must be a list"},
        {"officers missing", [](Json& d) { chapter(d).erase("officers"); }, "scenario.officers must be a list"},
        {"faction id text", [](Json& d) { faction(d)["id"] = "1"; }, "faction.id must be an int, got string"},
        {"faction name number", [](Json& d) { faction(d)["name"] = 1; }, "faction.name must be a string, got number"},
        {"capital idx bool", [](Json& d) { faction(d)["capital_city_idx"] = true; },
         "faction.capital_city_idx must be an int, got boolean"},
        {"capital name list", [](Json& d) { faction(d)["capital_name"] = Json::array(); },
         "faction.capital_name must be a string, got array"},
        {"city_count missing", [](Json& d) { faction(d).erase("city_count"); },
         "faction.city_count must be an int, got null"},
        {"officer_count missing", [](Json& d) { faction(d).erase("officer_count"); },
         "faction.officer_count must be an int, got null"},
        {"funds_init text", [](Json& d) { faction(d)["funds_init"] = "100"; },
         "faction.funds_init must be an int, got string"},
        {"reserve cavalry missing", [](Json& d) { faction(d).erase("reserve_cavalry_init"); },
         "faction.reserve_cavalry_init must be an int, got null"},
        {"reserve archer missing", [](Json& d) { faction(d).erase("reserve_archer_init"); },
         "faction.reserve_archer_init must be an int, got null"},
        {"reserve spearman object", [](Json& d) { faction(d)["reserve_spearman_init"] = Json::object(); },
         "faction.reserve_spearman_init must be an int, got object"},
        {"city idx object", [](Json& d) { city(d)["idx"] = Json::object(); }, "city.idx must be an int, got object"},
        {"city name missing", [](Json& d) { city(d).erase("name"); }, "city.name must be a string, got null"},
        {"owner digits text", [](Json& d) { city(d)["owner_id"] = "3"; },
         "city.owner_id must be int or null, got string"},
        {"officer name missing", [](Json& d) { officer(d).erase("name"); }, "officer.name must be a string, got null"},
        {"officer id text", [](Json& d) { officer(d)["officer_id"] = "7"; },
         "officer.officer_id must be an int, got string"},
        {"status number", [](Json& d) { officer(d)["status"] = 1; }, "officer.status must be a string, got number"},
        {"status capitalised", [](Json& d) { officer(d)["status"] = "Initial"; }, "Unknown officer status: Initial"},
        {"initial without faction", [](Json& d) { officer(d)["faction_id"] = nullptr; },
         "officer.faction_id is required when status is \"initial\", got null"},
        {"mid-chapter without year",
         [](Json& d) {
             // The appear_year check is reached only under the mid-chapter status, so the officer
             // is switched to it before the year is removed.
             midChapter(d);
             officer(d).erase("appear_year");
         },
         "officer.appear_year is required when status is \"can_join_mid_chapter\""},
        {"mid-chapter without target",
         [](Json& d) {
             // With no id, an empty scheduled_faction_name still counts as no target and raises
             // the error. A name of two spaces, read in the lenient test, is accepted.
             midChapter(d);
             officer(d).erase("scheduled_faction_id");
             officer(d)["scheduled_faction_name"] = "";
         },
         "officer.scheduled_faction_id or officer.scheduled_faction_name is required when status is "
         "\"can_join_mid_chapter\""},
        {"fallback list", [](Json& d) { officer(d)["fallback_rule"] = Json::array(); },
         "officer.fallback_rule must be an object, got array"},
        {"fallback empty", [](Json& d) { officer(d)["fallback_rule"] = Json::object(); },
         "fallback_rule.if_faction_destroyed must be a string, got null"},
        {"preferred ids text", [](Json& d) { officer(d)["preferred_faction_ids"] = "1"; },
         "officer.preferred_faction_ids must be a list, got string"},
        {"preferred ids element", [](Json& d) { officer(d)["preferred_faction_ids"] = Json::parse(R"([1, "2"])"); },
         "officer.preferred_faction_ids elements must be int, got string"},
        {"preferred names number", [](Json& d) { officer(d)["preferred_faction_names"] = 3; },
         "officer.preferred_faction_names must be a list, got number"},
        {"preferred names element",
         [](Json& d) { officer(d)["preferred_faction_names"] = Json::parse(R"(["曹操", 2])"); },
         "officer.preferred_faction_names elements must be string, got number"},
    };
    // Checks the base document first: if it failed, every row would see the same error and the
    // table would prove nothing.
    ASSERT_EQ(formatErrorOf(validDocument()), "<no error>");
    for (const auto& c : cases) {
        // A fresh document per row keeps one row's edit out of the next row's check.
        Json doc = validDocument();
        c.change(doc);
        EXPECT_EQ(formatErrorOf(doc), c.message) << c.name;
    }
}

// Only the first fault is reported. With both reserves missing, reserve_archer_init is named
// because it is checked before reserve_spearman_init. Then removing id, which is checked earlier
// still, moves the report to id.
TEST(ScenarioInitDataTest, TheFirstFaultInKeyOrderIsReported) {
    Json doc = validDocument();
    for (const char* key : {"reserve_archer_init", "reserve_spearman_init"}) faction(doc).erase(key);
    EXPECT_EQ(formatErrorOf(doc), "faction.reserve_archer_init must be an int, got null");
    faction(doc).erase("id");
    EXPECT_EQ(formatErrorOf(doc), "faction.id must be an int, got null");

    // Chapter keys before the chapter's elements, and factions before cities.
    Json both = validDocument();
    // A bad faction name and a bad city idx together report the faction, since factions are read
    // before cities. A bad chapter title then outranks both, since chapter keys are read before
    // the chapter's lists.
    faction(both)["name"] = 1;
    city(both)["idx"] = "x";
    EXPECT_EQ(formatErrorOf(both), "faction.name must be a string, got number");
    chapter(both)["title"] = nullptr;
    EXPECT_EQ(formatErrorOf(both), "scenario.title must be a string, got null");
}

// Wrong kinds in these keys raise JsonFormatError instead of a ScenarioFormatError message. The
// test compares only the key path the error carries, e.g. "scenarios[0].officers[0].join_event".
TEST(ScenarioInitDataTest, ValuesOfTheWrongKindWithoutAMessageAreTypeErrors) {
    const FormatCase cases[] = {
        {"chapter not object", [](Json& d) { d["scenarios"][0] = 1; }, "scenarios[0]"},
        {"faction not object", [](Json& d) { chapter(d)["factions"][0] = "曹操"; }, "scenarios[0].factions[0]"},
        {"title_trad number", [](Json& d) { chapter(d)["title_trad"] = 5; }, "scenarios[0].title_trad"},
        {"join_event number", [](Json& d) { officer(d)["join_event"] = 5; }, "scenarios[0].officers[0].join_event"},
        {"first_login_chapter text", [](Json& d) { officer(d)["first_login_chapter"] = "2"; },
         "scenarios[0].officers[0].first_login_chapter"},
        {"scheduled id text beside a name",
         [](Json& d) {
             // With a non-empty name beside it, the officer has a target. So the text id gives a
             // type error on that key rather than the missing-target message.
             midChapter(d);
             officer(d)["scheduled_faction_id"] = "1";
             officer(d)["scheduled_faction_name"] = "曹魏";
         },
         "scenarios[0].officers[0].scheduled_faction_id"},
        {"faction_id text on another status",
         [](Json& d) {
             // faction_id is required only under "initial". Under "available" it may be left out,
             // but a value of the wrong kind is still a type error.
             officer(d)["status"] = "available";
             officer(d)["faction_id"] = "1";
         },
         "scenarios[0].officers[0].faction_id"},
    };
    for (const auto& c : cases) {
        Json doc = validDocument();
        c.change(doc);
        try {
            ScenarioInitData::fromJson(doc);
            // Reached only when nothing was thrown. An exception of any other type leaves the try,
            // and gtest records it as a failure of the whole test.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const JsonFormatError& e) {
            EXPECT_EQ(e.key(), c.message) << c.name;
        }
    }
}

TEST(ScenarioInitDataTest, ReadsAValidFile) {
    const ScenarioInitData data = ScenarioInitData::fromJson(validDocument());
    EXPECT_EQ(data.version, 1);
    ASSERT_EQ(data.scenarios.size(), 1u);
    const ScenarioChapter& c = data.scenarios[0];
    EXPECT_EQ(c.title, "群雄割据");
    EXPECT_EQ(c.titleTrad, "群雄割據");
    // title_ja is absent from the document, so the optional title stays unset.
    EXPECT_FALSE(c.titleJa);
    EXPECT_EQ(c.startDate, "196-09-01");
    EXPECT_EQ(c.factions[0], (FactionInit{.id = 1, .name = "曹操", .capitalCityIdx = 0, .capitalName = "许昌",
                                          .cityCount = 1, .officerCount = 1, .fundsInit = 100,
                                          .reserveCavalryInit = 1, .reserveArcherInit = 2, .reserveSpearmanInit = 3}));
    EXPECT_EQ(c.cities[0], (CityOwnership{.idx = 0, .ownerId = 1, .productionInit = 10, .citySoldiersInit = 20,
                                          .disaster = 30, .riseRate = 4}));
    EXPECT_EQ(c.officers[0],
              (OfficerOwnership{.name = "曹操", .officerId = 1, .status = OfficerStatus::initial, .factionId = 1}));
}

TEST(ScenarioInitDataTest, AcceptsLenientValues) {
    Json doc = validDocument();
    // Fractional numbers are cut toward zero: version 2.7 reads as 2, chapter 3.0 as 3, and
    // faction_id 4.9 as 4.
    doc["version"] = 2.7;
    chapter(doc)["chapter"] = 3.0;
    officer(doc)["faction_id"] = 4.9;
    officer(doc)["preferred_faction_ids"] = Json::parse("[1, 1.5, 2]");
    officer(doc)["preferred_faction_names"] = Json::parse(R"([" 曹操 ", "", "曹操"])");
    // A null fallback_rule is accepted; an empty object or a list is a format error.
    officer(doc)["fallback_rule"] = nullptr;
    // City values of the wrong kind do not raise here. An empty owner, text in production_init and
    // a boolean disaster all read as unset, while citySoldiersInit keeps its 20.
    city(doc)["owner_id"] = "";
    city(doc)["production_init"] = "很多";
    city(doc)["disaster"] = true;
    // The second chapter copies the first and then empties its factions and cities; empty lists
    // are valid.
    Json second = chapter(doc);
    second["chapter"] = 4;
    second["factions"] = second["cities"] = Json::array();
    // None of these officers carries a faction. The available officer's null faction_id is allowed
    // because only "initial" requires one, and the mid-chapter officer has a name of spaces as its
    // only target.
    second["officers"] = Json::parse(R"([
        {"name": "甲", "officer_id": 2, "status": "deceased"},
        {"name": "乙", "officer_id": 3, "status": "can_join_mid_chapter", "appear_year": 201.5,
         "scheduled_faction_name": "  "},
        {"name": "丙", "officer_id": 4, "status": "not_yet_appeared"},
        {"name": "丁", "officer_id": 5, "status": "available", "faction_id": null},
        {"name": "戊", "officer_id": 6, "status": "unavailable"}])");
    doc["scenarios"].push_back(second);

    const ScenarioInitData data = ScenarioInitData::fromJson(doc);
    EXPECT_EQ(data.version, 2);
    EXPECT_EQ(data.scenarios[0].chapter, 3);
    EXPECT_EQ(data.scenarios[0].officers[0].factionId, 4);
    const CityOwnership& c = data.scenarios[0].cities[0];
    EXPECT_FALSE(c.ownerId);
    EXPECT_FALSE(c.productionInit);
    EXPECT_FALSE(c.disaster);
    EXPECT_EQ(c.citySoldiersInit, 20);

    const auto& officers = data.scenarios[1].officers;
    std::vector<OfficerStatus> statuses;
    for (const auto& o : officers) statuses.push_back(o.status);
    // Officers keep their document order. "deceased" and "unavailable" both read as unavailable.
    EXPECT_EQ(statuses, (std::vector<OfficerStatus>{OfficerStatus::unavailable, OfficerStatus::canJoinMidChapter,
                                                    OfficerStatus::notYetAppeared, OfficerStatus::available,
                                                    OfficerStatus::unavailable}));
    // appear_year 201.5 is cut to 201, like the other numbers.
    EXPECT_EQ(officers[1].appearYear, 201);
    // The name is kept exactly as written, spaces included, and no id is derived from it.
    EXPECT_EQ(officers[1].scheduledFactionName, "  ");
    EXPECT_FALSE(officers[1].scheduledFactionId);

    // An empty scenarios list is valid and yields no chapters.
    Json empty = validDocument();
    empty["scenarios"] = Json::array();
    EXPECT_TRUE(ScenarioInitData::fromJson(empty).scenarios.empty());
}

// The text must match exactly. "deceased" is another name for unavailable, and a leading space
// makes the text unknown.
TEST(ScenarioInitDataTest, OfficerStatusTexts) {
    EXPECT_EQ(officerStatusFromString("initial"), OfficerStatus::initial);
    EXPECT_EQ(officerStatusFromString("deceased"), OfficerStatus::unavailable);
    EXPECT_EQ(officerStatusFromString("available"), OfficerStatus::available);
    EXPECT_THROW(officerStatusFromString(" initial"), ScenarioFormatError);
}

}  // namespace
