#pragma once
// platform::Form: the base class of every screen (a top-level QWidget).
//
// Life of a screen
//   Form_Load      runs once, the first time the screen is shown (showFrom() or
//                  show()). Build the screen's contents here. When the load ran
//                  to its end, call setLoaded(true); the default Form_Load does
//                  that for screens without a load of their own.
//   Form_Activate  runs every time the screen becomes visible (its first showing
//                  and every return to it, e.g. when a screen it opened closes),
//                  queued after the event that showed it. After it returns, a
//                  screen whose loaded flag is false unloads itself: a failed
//                  load (or a later step that clears the flag) closes the screen
//                  and makes its opener visible again.
//   Form_Unload    runs when the screen closes (close(), unload(), the window's
//                  close box, the failed-load path), after an open cell editor
//                  of its grids has been committed (a refused text keeps the
//                  screen open with its message). Set cancel = true to keep
//                  the screen open; read isLoaded() to skip exit checks after a
//                  failed load. When it is not cancelled the screen is hidden,
//                  its opener shown again, and the screen object is deleted.
//                  While a message box waits for its answer no screen closes
//                  (the code that showed the box may still use it).
//
// Opening another screen
//   auto* next = new InpKantanSiwake;
//   next->showFrom(this);          // loads and shows `next`, then hides this
// The opener becomes visible again when `next` closes, whichever order the
// failed-load path and the hiding take. A screen that must return somewhere
// else calls setOpener() (e.g. in its Form_Unload).
//
// Keys (the screen sees them before its controls)
//   Enter moves to the next field, Escape to the previous one. On a focused push
//   button Enter presses the button, unless the screen called
//   setEnterMovesOn(true): then Enter moves on from a button as from any field
//   (Space still presses it). Inside a SpreadGrid the grid handles Enter and
//   Escape itself (see spreadgrid.h).
//   A letter key without Shift, Ctrl or Alt clicks the visible, enabled push
//   button whose caption ends with that letter in parentheses, "もどる(X)".
//   setLetterKey() binds a letter to an action of its own (it takes precedence,
//   and runs even while the matching button is disabled).
//
// Window caption: Form::caption(own, company, fiscal) gives "own - company - fiscal".
// Centring: centre() puts the screen in the middle of its screen with 405 twips
// (27 px at 96 dpi) taken off the screen height.

#include <QHash>
#include <QPointer>
#include <QAbstractButton>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace platform {

// Screen actions
//   Every slot a screen connects with connect() (the Form's own, which hides
//   QObject::connect in every screen) runs as one action through runAction():
//   an exception that leaves the slot ends the action there, inside the
//   slot's own frame, and never travels through Qt's event handling. The
//   program installs what ending an action means (setActionGuard: roll back
//   what the action left open on its connection, show the message).

// The program's handling of a failed action: depth() is read before the
// action starts (how many transaction levels are open), end(failure, depth)
// is called with the exception that left it.
struct ActionGuard {
    std::function<int()> depth;
    std::function<void(std::exception_ptr, int)> end;
};
void setActionGuard(ActionGuard guard);

// Runs action; an exception that leaves it is handed to the installed guard
// (without one it is logged) and goes no further.
void runAction(const std::function<void()>& action) noexcept;

namespace detail {
template <typename F, typename Tuple, std::size_t... I>
constexpr bool invocableWith(std::index_sequence<I...>) {
    return std::is_invocable_v<F&, std::tuple_element_t<I, Tuple>...>;
}
// Calls f with the longest leading part of the signal's arguments it takes
// (a slot may take fewer arguments than its signal carries).
template <std::size_t N, typename F, typename Tuple>
void callLeading(F& f, Tuple& args) {
    if constexpr (invocableWith<F, Tuple>(std::make_index_sequence<N>{})) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            std::invoke(f, std::get<I>(args)...);
        }(std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the slot takes none of the signal's arguments");
        callLeading<N - 1>(f, args);
    }
}
template <typename F>
auto guarded(F f) {
    return [f = std::move(f)](auto&&... args) mutable {
        runAction([&] {
            auto all = std::forward_as_tuple(args...);
            callLeading<sizeof...(args)>(f, all);
        });
    };
}
// A button's action runs once at a time: a click that arrives while the same
// connection's action still runs (through the event loop of a message box or
// a chooser it opened) is ignored, so the action never starts inside itself.
template <typename F>
auto guardedOnce(F f) {
    return [g = guarded(std::move(f)), running = std::make_shared<bool>(false)](auto&&... args) mutable {
        if (*running) return;
        const std::shared_ptr<bool> flag = running;  // the connection may go while its action runs
        *flag = true;
        g(std::forward<decltype(args)>(args)...);
        *flag = false;
    };
}
template <typename Signal>
bool isButtonClick(Signal signal) {
    if constexpr (std::is_same_v<Signal, void (QAbstractButton::*)(bool)>) {
        return signal == &QAbstractButton::clicked;
    } else {
        return false;
    }
}
}  // namespace detail

class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    // Loads (first time only) and shows this screen modeless, then hides the
    // opener. The opener is shown again when this screen closes.
    void showFrom(QWidget* opener);
    QWidget* opener() const { return opener_; }
    void setOpener(QWidget* opener) { opener_ = opener; }

    // Closes the screen (runs Form_Unload). False when Form_Unload cancelled.
    bool unload();

    // The loaded flag: false until Form_Load ran to its end.
    bool isLoaded() const { return loaded_; }
    void setLoaded(bool loaded) { loaded_ = loaded; }
    // True once Form_Load has run (whatever its outcome).
    bool hasLoadRun() const { return loadRan_; }

    // Centres the screen: left = (screen width - width) / 2,
    // top = (screen height - height - 405 twips) / 2.
    void centre();
    // The 405 twips of the centring rule, in pixels of this screen.
    int centringOffset() const;

    // The room the screen's work area leaves for a window's contents, less a
    // title bar and the window's borders.
    QSize roomOnScreen() const;
    // wanted, made smaller where roomOnScreen() cannot hold it (never below
    // the layout's minimum), so that a screen's whole window stays on a small
    // screen: resize(sizeWithinScreen({880, 600})).
    QSize sizeWithinScreen(QSize wanted) const;

    // "own - company - fiscal", or "own - company" without a fiscal label.
    static QString caption(const QString& own, const QString& company);
    static QString caption(const QString& own, const QString& company, const QString& fiscal);

    // Binds a letter (A-Z) pressed without modifiers to an action. An empty
    // action removes the binding.
    void setLetterKey(QChar letter, std::function<void()> action);

    // True: Enter moves to the next control on a focused push button too,
    // instead of pressing it.
    void setEnterMovesOn(bool on) { enterMovesOn_ = on; }
    bool enterMovesOn() const { return enterMovesOn_; }

protected:
    // QObject::connect with the slot run as one guarded action (runAction).
    template <typename Sender, typename Signal, typename Receiver, typename Slot>
    static QMetaObject::Connection connect(const Sender* sender, Signal signal, const Receiver* receiver, Slot slot,
                                           Qt::ConnectionType type = Qt::AutoConnection) {
        if constexpr (std::is_member_function_pointer_v<Slot>) {
            auto* target = const_cast<Receiver*>(receiver);
            return connectGuarded(
                sender, signal, receiver,
                [target, slot](auto&&... args) -> decltype(std::invoke(slot, target, args...)) {
                    return std::invoke(slot, target, args...);
                },
                type);
        } else {
            return connectGuarded(sender, signal, receiver, std::move(slot), type);
        }
    }
    template <typename Sender, typename Signal, typename Functor>
    static QMetaObject::Connection connect(const Sender* sender, Signal signal, Functor slot) {
        return connectGuarded(sender, signal, sender, std::move(slot), Qt::AutoConnection);
    }

    // A button's click runs its action once at a time; every other signal's
    // slot runs whenever it is emitted.
    template <typename Sender, typename Signal, typename Receiver, typename F>
    static QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, const Receiver* receiver, F f,
                                                  Qt::ConnectionType type) {
        if (detail::isButtonClick(signal)) {
            return QObject::connect(sender, signal, receiver, detail::guardedOnce(std::move(f)), type);
        }
        return QObject::connect(sender, signal, receiver, detail::guarded(std::move(f)), type);
    }

    virtual void Form_Load() { setLoaded(true); }
    virtual void Form_Activate() {}
    virtual void Form_Unload(bool& cancel) { Q_UNUSED(cancel); }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensureLoaded();
    void activate();
    bool commitOpenCellEditors();
    bool handleKey(QWidget* receiver, QKeyEvent* key);
    bool pressLetter(QChar letter);

    QPointer<QWidget> opener_;
    QHash<QChar, std::function<void()>> letterKeys_;
    bool loaded_ = false;
    bool loadRan_ = false;
    bool activationQueued_ = false;
    bool enterMovesOn_ = false;
};

}  // namespace platform
