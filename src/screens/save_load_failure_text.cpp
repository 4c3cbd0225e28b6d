/*
 * Builds the message shown when a listed save refuses to load, naming the save and a reason picked
 * from the failure kind in the current language, and shows it as a three-second error toast over a
 * given widget.
 */
#include "screens/save_load_failure_text.hpp"

#include "i18n/locale_settings.hpp"
#include "i18n/translations.hpp"
#include "widgets/quick_message_overlay.hpp"

namespace th {

// The `form` and `none` cases share one reason text, so no failure value leaves `reason` empty.
// Only `chapterMissing` fills in a detail: the save's scenario id goes in as `chapter`.
std::string saveLoadFailureText(const GameSaveMetadata& save, SaveLoadFailure failure) {
    const auto& tx = t().save;
    std::string reason;
    switch (failure) {
        case SaveLoadFailure::missing: reason = tx.reasonMissing; break;
        case SaveLoadFailure::chapterMissing:
            reason = fillText(tx.reasonChapterMissing, {{"chapter", std::to_string(save.scenarioId)}});
            break;
        case SaveLoadFailure::mismatch: reason = tx.reasonMismatch; break;
        case SaveLoadFailure::damaged: reason = tx.reasonDamaged; break;
        case SaveLoadFailure::setUp: reason = tx.reasonSetUp; break;
        case SaveLoadFailure::form:
        case SaveLoadFailure::none: reason = tx.reasonForm; break;
    }
    return fillText(tx.loadFailedNamed, {{"save", save.name}, {"reason", reason}});
}

void showSaveLoadFailure(QWidget* context, const GameSaveMetadata& save, SaveLoadFailure failure) {
    QuickMessageOverlay::show(context, QString::fromStdString(saveLoadFailureText(save, failure)),
                              {.icon = QStringLiteral("error"), .backgroundColor = QColor::fromRgba(0xDDD32F2F),
                               .durationMs = 3000});
}

}  // namespace th
