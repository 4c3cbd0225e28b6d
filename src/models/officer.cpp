/*
 * Holds the fixed description of one officer and turns it into text: the name and biography note
 * for the current locale, a JSON object, and a log line.
 */
#include "models/officer.hpp"

#include "i18n/locale_settings.hpp"
#include "i18n/localized_name.hpp"

namespace th {

namespace {

// An empty string counts as absent, so every fallback below skips it just as it skips a missing
// note.
bool present(const std::optional<std::string>& s) { return s && !s->empty(); }

}  // namespace

std::string Officer::displayName() const { return localizedName(name, nameTrad, nameJa); }

std::optional<std::string> Officer::displayNote() const {
    if (!present(note)) return std::nullopt;
    // Each locale tries its own note first, then the next closest, then the simplified note. For
    // example, in Japanese with noteJa set to "" and noteTrad set, the traditional note is
    // returned. Simplified Chinese always gets `note` itself.
    switch (LocaleSettings::currentLocale()) {
        case AppLocale::ja:
            if (present(noteJa)) return noteJa;
            return present(noteTrad) ? noteTrad : note;
        case AppLocale::zhTw: return present(noteTrad) ? noteTrad : note;
        case AppLocale::en: return present(noteEn) ? noteEn : note;
        case AppLocale::zhCn: break;
    }
    return note;
}

Json Officer::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    json::putIfPresent(j, "name_trad", nameTrad);
    json::putIfPresent(j, "name_ja", nameJa);
    j["force"] = force;
    j["command"] = command;
    j["intelligence"] = intelligence;
    j["politics"] = politics;
    j["avatar_path"] = avatarPath;
    json::putIfPresent(j, "note", note);
    json::putIfPresent(j, "note_trad", noteTrad);
    json::putIfPresent(j, "note_ja", noteJa);
    json::putIfPresent(j, "note_en", noteEn);
    return j;
}

std::string Officer::debugString() const {
    return "Officer(id: " + std::to_string(id) + ", name: " + name + ", force: " + std::to_string(force) +
           ", command: " + std::to_string(command) + ", intelligence: " + std::to_string(intelligence) +
           ", politics: " + std::to_string(politics) + ")";
}

}  // namespace th
