#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/frame_clock.hpp"
#include "async/task.hpp"
#include "models/scenario.hpp"
#include "pack/scenario_init_data.hpp"
#include "theme/style.hpp"

class QScrollArea;

namespace th {

class AudioManager;

/// One leader whose portrait a chapter card shows.
struct ChapterLeader {
    const char* faction;      ///< simplified-Chinese name; the portrait is "assets/officers/" + faction + ".png"
    const char* factionTrad;  ///< null when absent
    const char* factionJa;    ///< null when absent
};

/// The first screen of a new campaign: the chapters of the scenario file as cards. Plays the launch
/// music on an audio manager of its own, paused while the faction selection is open.
class ScenarioSelectionPage : public QWidget {
    Q_OBJECT
public:
    explicit ScenarioSelectionPage(QWidget* parent = nullptr);
    ~ScenarioSelectionPage() override;

    /// The leaders shown on a chapter's card, in display order (empty for an unknown chapter).
    static const std::vector<ChapterLeader>& leadersOf(int chapter);
    /// The numeral of a card by its list position in the current locale.
    static std::string chapterLabel(int position);
    /// The chapter's short story in the current locale (empty for an unknown chapter).
    static std::string storyText(int chapter);
    /// The era line of a start date in the current locale.
    static std::string formatEra(const std::string& startDate);

    struct TierLayout {
        LayoutTier tier;
        int contentWidth;
        int cardWidth;
        int gap;
        int storyRows;
        int portraits;
        int portraitSize;
        bool stats;
    };
    static TierLayout tierLayout(double availableWidth);

    bool isLoading() const { return m_isLoading; }
    bool launchBgmOn() const { return m_launchBgmOn; }
    bool gameStarted() const { return m_gameStarted; }
    AudioManager* launchAudio() const { return m_launchAudio.get(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;

private:
    async::Task<void> loadScenarios();
    async::Task<void> playLaunchBgm();
    async::Task<void> onScenarioSelected(ScenarioChapter chapter);
    void toggleBgm();
    void rebuildContent();
    QWidget* buildChapterLayout(const TierLayout& layout);
    QWidget* buildCard(const ScenarioChapter& chapter, int position, const TierLayout& layout);

    std::shared_ptr<const std::vector<ScenarioChapter>> m_chapters;
    bool m_isLoading = true;
    std::optional<std::string> m_errorMessage;
    bool m_launchBgmOn;
    std::shared_ptr<AudioManager> m_launchAudio;
    bool m_bgmPauseRequested = false;
    bool m_launchBgmQueued = false;
    bool m_gameStarted = false;
    bool m_choosing = false;
    Animation m_fade;
    double m_fadeValue = 1.0;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_backButton = nullptr;
    QWidget* m_bgmButton = nullptr;
    int m_builtWidth = -1;
};

}  // namespace th
