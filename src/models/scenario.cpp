/*
 * Builds, saves and names the saved scenario record. chapter and title must be present, and
 * description and start date default to empty text. The alternative titles stay none when absent
 * and are written back only when present, so reading and then writing a record keeps them absent.
 */
#include "models/scenario.hpp"

#include "i18n/localized_name.hpp"

namespace th {

std::string Scenario::displayName() const { return localizedName(title, titleTrad, titleJa); }

Scenario Scenario::fromJson(const Json& j) {
    json::expectObject(j);
    Scenario s;
    s.chapter = json::requireInt(j, "chapter");
    s.title = json::requireString(j, "title");
    s.titleTrad = json::optionalString(j, "title_trad");
    s.titleJa = json::optionalString(j, "title_ja");
    s.description = json::stringOr(j, "description", "");
    s.startDate = json::stringOr(j, "start_date", "");
    return s;
}

Json Scenario::toJson() const {
    Json j = Json::object();
    j["chapter"] = chapter;
    j["title"] = title;
    if (titleTrad) j["title_trad"] = *titleTrad;
    if (titleJa) j["title_ja"] = *titleJa;
    j["description"] = description;
    j["start_date"] = startDate;
    return j;
}

std::string Scenario::debugString() const {
    return "Scenario(chapter: " + std::to_string(chapter) + ", title: " + title + ")";
}

}  // namespace th
