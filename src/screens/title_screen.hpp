#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

#include "async/task.hpp"

class QLabel;

namespace th {

/// The first screen and lowest route: the title over a darkened map, New Campaign, Continue and the
/// language menu. It checks that the scenario data load before offering the actions.
class TitleScreen : public QWidget {
    Q_OBJECT
public:
    explicit TitleScreen(QWidget* parent = nullptr);
    ~TitleScreen() override;

    /// "v" + version + " (" + build number + ")" of a product version "1.0.0+69"; empty for none.
    static std::string versionLine(const std::string& productVersion);

    bool isLoading() const { return m_isLoading; }
    bool hasSaves() const { return m_hasSaves; }
    /// The opacity of the two action buttons now.
    double pulseOpacity() const { return m_pulse; }
    /// Re-asks whether saves exist (also whenever the title is shown again).
    async::Task<void> checkSaves();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    async::Task<void> preloadResources();
    /// After the first frame: the pictures of the chapter screen decoded off the main thread.
    async::Task<void> prewarmChapterScreen();
    void loadVersionInfo();
    async::Task<void> startNewGame();
    async::Task<void> loadSavedGame();
    void openLanguageMenu();
    void rebuild();
    void layoutOverlays();
    bool isShown() const;

    bool m_isLoading = true;
    std::optional<std::string> m_loadError;
    bool m_hasSaves = false;
    std::string m_versionText;
    double m_pulse = 1.0;
    bool m_loadingSave = false;
    bool m_narrow = false;
    bool m_prewarmStarted = false;
    QWidget* m_center = nullptr;
    QLabel* m_version = nullptr;
    QWidget* m_language = nullptr;
    QPointer<QWidget> m_menu;
    int m_saveCheckGeneration = 0;
    QPointer<QWidget> m_watchedNavigator;
};

}  // namespace th
