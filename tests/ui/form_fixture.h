#pragma once
// A main window with its desktop replaced by recorders, for the window tests.
#include "ui/form_main.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tess::test {

inline QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
}

inline QRectF placeOf(const forms::Control& control)
{
    return {control.Left(), control.Top(), control.Width(), control.Height()};
}

struct Message {
    FormMain::MessageIcon icon;
    QString title;
    QString text;
};

struct Fixture {
    explicit Fixture(const QString& folder = QDir::tempPath())
    {
        FormMain::Services services{
            folder,
            [this](const QString& path) { helpOpened << path; },
            [this] { ++programEnded; },
            [this](const FileDialogRequest& request) -> std::optional<QString> {
                dialogs.push_back(request);
                if (answers.isEmpty())
                    return std::nullopt; // no answer queued: the user cancels
                return answers.takeFirst();
            },
            [this](FormMain::MessageIcon icon, const QString& title, const QString& text) {
                messages.push_back({icon, title, text});
            },
            [this] { return availableMemory; },
        };
        form = std::make_unique<FormMain>(shared, services);
    }
    FormMainControls& c() { return form->controls(); }

    // Shown and active, so that keys and shortcuts reach it as they reach a user's window.
    bool showActive()
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        return QTest::qWaitForWindowActive(form.get());
    }

    PublicDim shared;
    QStringList answers;                    // what the next file dialogs return
    std::vector<FileDialogRequest> dialogs; // what they were asked
    std::vector<Message> messages;
    std::uint64_t availableMemory = std::uint64_t(1) << 40;
    QStringList helpOpened;
    int programEnded = 0;
    std::unique_ptr<FormMain> form;
};

} // namespace tess::test
