#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace th {

/// The steps of the first-game tutorial, in tutorial order.
enum class TutorialStep {
    welcome,
    dateDisplay,
    miniMap,
    factionDetail,
    tapFactionList,
    tapFactionItem,
    tapCityList,
    tapCityItem,
    tapOfficerList,
    tapOfficerItem,
    tapOfficerExpedition,
    confirmExpedition,
    tapOwnCity,
    tapGarrisonOfficer,
    tapOfficerForCivil,
    tapCivilAffairs,
    confirmCivil,
    completed,
};

/// Whether and from which side the overlay points at the step's highlighted element (`top`: an arrow
/// above it, pointing down).
enum class ArrowDirection { none, top, bottom, left, right };
/// How the step's target element is highlighted.
enum class HighlightShape { none, roundedRect, circle, rectangle };
/// How a step is completed: from the advisor's bubble, or by doing what it asks.
enum class CompletionType { tapNext, waitForAction };
/// Where the overlay places the advisor's bubble.
enum class BubblePosition { top, bottom, left, right };

/// Space around a highlighted element, in logical pixels.
struct Insets {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool operator==(const Insets&) const = default;
};

/// How one tutorial step is shown and completed; `text` is in the language current when it was built.
struct TutorialStepConfig {
    std::string text;
    ArrowDirection arrowDirection = ArrowDirection::none;
    HighlightShape highlightShape = HighlightShape::none;
    CompletionType completionType = CompletionType::tapNext;
    Insets highlightPadding{8, 8, 8, 8};
    BubblePosition bubblePosition = BubblePosition::bottom;

    bool operator==(const TutorialStepConfig&) const = default;
};

/// The fixed step table; holds no state and caches nothing, so a language switch shows at the next read.
class TutorialStepConfigs {
public:
    /// Every step's config in tutorial order, with the texts of the current language.
    static std::map<TutorialStep, TutorialStepConfig> configs();
    /// The step's config; the welcome step's when no step is given.
    static TutorialStepConfig getConfig(std::optional<TutorialStep> step);
    /// The step after `step`; none after completed and for no step.
    static std::optional<TutorialStep> getNextStep(std::optional<TutorialStep> step);
};

}  // namespace th
