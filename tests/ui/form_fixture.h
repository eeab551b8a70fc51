#pragma once
// A main window with its desktop replaced by recorders, for the window tests, and the
// user's ways of bringing a picture in and marking a region, done as a user does them.
#include "ui/document.h"
#include "ui/form_main.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <cstdint>
#include <functional>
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

// Sends one mouse event with a position that may lie between pixels.
inline void sendMouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button,
                      Qt::MouseButtons held)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

struct Fixture {
    // Without a program folder, the window gets a fresh writable one of its own.
    explicit Fixture(const QString& folder = {}, const QString& helpFolder = QStringLiteral(":/help/"))
    {
        FormMain::Services services{
            folder.isEmpty() ? programFolder.path() : folder,
            helpFolder,
            [this] { ++programEnded; },
            [this](const FileDialogRequest& request) -> QStringList {
                dialogs.push_back(request);
                if (answers.isEmpty())
                    return {}; // no answer queued: the user cancels
                return answers.takeFirst().split(QLatin1Char('\n'));
            },
            [this](const Message& message) {
                messages.push_back(message);
                if (onMessage)
                    onMessage(); // what the window shows while the box is up
            },
            [this] { return availableMemory; },
        };
        form = std::make_unique<FormMain>(shared, services);
    }
    MainControls& c() { return form->controls(); }
    const Document& document() const { return form->document(); }
    // The shown map's pictures as the document holds them; null when it has none.
    const DocumentMap& map() const
    {
        static const DocumentMap none;
        return document().shownMap() ? *document().shownMap() : none;
    }
    QImage input() const { return map().input.held; }
    QImage work() const { return map().work.held; }
    QImage texture() const { return map().texture.held; }

    // Shown and active, so that keys and shortcuts reach it as they reach a user's window.
    bool showActive()
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        return QTest::qWaitForWindowActive(form.get());
    }

    // `image` saved as a PNG under `name` and dropped on the window, which opens it as
    // Open does, without a dialog.
    void openPicture(const QImage& image, const QString& name = QStringLiteral("input.png"))
    {
        const QString path = files.filePath(name);
        QVERIFY(image.save(path, "PNG"));
        drop(path);
        QCOMPARE(shared.inputName, path.toStdString());
    }
    // A file dragged onto the window and dropped there, and opened; the drop goes where
    // the drag entered.
    void drop(const QString& path)
    {
        dropOnly(path);
        settle();
    }
    void dropOnly(const QString& path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        QDropEvent dropped(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &dropped);
    }

    // Until the texture run or the save under way, and the commands that waited for it,
    // have ended and their results are shown.
    void settle()
    {
        if (!form->busy())
            return;
        QSignalSpy idle(form.get(), &FormMain::idle);
        QVERIFY(idle.wait(60000));
    }
    // A command from the menu bar, and its work on the workers done.
    void command(Command command, const SaveFormat* format = nullptr)
    {
        emit form->commandBars().Execute(command, format);
        settle();
    }
    // Save as `code` ("PNG") from the menu bar, and the file written.
    void save(QStringView code) { command(Command::SaveTexture, FindSaveFormat(code)); }
    // "Create Texture" pressed, and the run done.
    void create()
    {
        QTest::mouseClick(c().createTexture.get(), Qt::LeftButton);
        settle();
    }

    // A drag over the input picture with the left button, from one corner to the other.
    void dragSelection(QPointF from, QPointF to)
    {
        QWidget* box = c().inputPicture.widget();
        sendMouse(box, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        sendMouse(box, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        sendMouse(box, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    void select(const QRectF& rect) { dragSelection(rect.topLeft(), rect.bottomRight()); }

    ProgramState shared;
    QTemporaryDir programFolder;
    QTemporaryDir files;
    QStringList answers;                    // what the next file dialogs return; several files a line each
    std::vector<FileDialogRequest> dialogs; // what they were asked
    std::vector<Message> messages;
    std::function<void()> onMessage;
    std::uint64_t availableMemory = std::uint64_t(1) << 40;
    int programEnded = 0;
    std::unique_ptr<FormMain> form;
};

} // namespace tess::test
