#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/frame_clock.hpp"
#include "app/navigator.hpp"
#include "models/scenario.hpp"
#include "screens/background_pause.hpp"

namespace th {

class GameState;

/// The introduction of a new game: the chapter's illustration and a chronicle that scrolls up and comes
/// to rest, then the main map screen replaces it. A tap anywhere (or Skip) hands over at once. There is
/// no way back: the new game is already running, and only the map screen can leave it. Nothing of it
/// runs before its route is in (the window has drawn it): a window held, minimised or on another desktop
/// keeps it waiting, so the player never comes back to a map the introduction left for unseen. The game
/// under it is held while the window is out of sight, from its first moment, as the map's is.
class SituationIntroPage : public QWidget, public BackGuard, public RouteInListener {
    Q_OBJECT
public:
    SituationIntroPage(Scenario scenario, std::shared_ptr<GameState> gameState, QWidget* parent = nullptr);
    ~SituationIntroPage() override;

    /// The chronicle of a chapter in the current locale (chapters other than 2 to 4 use chapter 1's).
    static std::string chapterText(int chapter);
    /// The chronicle's paragraphs: the text split at empty lines, blank pieces dropped.
    static std::vector<std::string> paragraphs(const std::string& text);
    /// "一" … "十" for chapters 1 to 10, the decimal digits otherwise.
    static std::string chapterNumLabel(int chapter);
    /// The year of a start date (the text before "-"), or the whole text when it has no "-".
    static std::string yearLabel(const std::string& startDate);
    static std::string illustrationPath(int chapter);

    /// Where the text comes to rest and how long it takes, for an area and content height.
    struct ScrollPlan {
        double endOffset;
        int durationMs;
    };
    static ScrollPlan planScroll(double areaHeight, double contentHeight);

    bool narrowLayout() const { return m_narrow; }
    bool animStarted() const { return m_animStarted; }
    bool navigated() const { return m_navigated; }
    double textAreaHeight() const { return m_textAreaHeight; }
    double contentHeight() const { return m_contentHeight; }
    double textOffset() const;

    bool mayGoBack() const override { return false; }
    /// The player has seen it: the scroll starts, and Skip and taps hand over from now on.
    void onRouteIn() override;
    bool isIn() const { return m_in; }
    /// Whether it holds the game because the window is out of sight.
    bool holdsBackgroundPause() const { return m_backgroundPause.held(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void tryPlayBgm();
    void layoutParts();
    void buildTextContent();
    void onTextAreaHeight(double height);
    void onContentHeight(double height);
    void initAnim();
    void skipIntro();
    void navigateToGame();
    void applyOffset();

    Scenario m_scenario;
    std::shared_ptr<GameState> m_gameState;
    Animation m_scroll;
    double m_scrollFrom = 0;
    double m_scrollTo = 0;
    double m_textAreaHeight = 0;
    double m_contentHeight = 0;
    bool m_in = false;
    bool m_animStarted = false;
    bool m_navigated = false;
    bool m_narrow = false;
    QRect m_illustrationRect;
    QWidget* m_textArea = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_skipButton = nullptr;
    QPixmap m_picture;
    BackgroundPause m_backgroundPause;
};

}  // namespace th
