// The splash window: a borderless picture of the product centred over the main window while it
// starts. It goes after 1750 ms or at the first key or mouse-button press anywhere in the
// program (the press still reaches its target), and only when the start asked for it.
#pragma once

#include <QWidget>

class CSplashWnd : public QWidget {
public:
    static void EnableSplashScreen(bool enable);
    // Nothing when disabled or a splash is up; else a new splash over `parent`.
    static void ShowSplashScreen(QWidget* parent);
    static void HideSplashScreen();
    // The splash while it exists, else null.
    static CSplashWnd* Current();

    // The picture's size in pixels.
    static constexpr int kWidth = 587;
    static constexpr int kHeight = 324;
    static constexpr int kTimeoutMs = 1750;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit CSplashWnd(QWidget* parent);
    ~CSplashWnd() override;
    class PressFilter;
};
