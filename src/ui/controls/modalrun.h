#pragma once
// How the opener of a modal window runs it. A test sets a runner that works the window and
// closes it, so no event loop waits for a user; without one the window runs exec().
#include <functional>
#include <type_traits>
#include <utility>

template <class Window, class Result = int>
class ModalRun {
public:
    using ModalRunner = std::function<Result(Window&)>;

    // For every such window from now on; an empty runner brings back exec().
    static void setModalRunner(ModalRunner runner) { stored() = std::move(runner); }
    static Result runModal(Window& w)
    {
        if (stored())
            return stored()(w);
        if constexpr (std::is_void_v<Result>)
            w.exec();
        else
            return Result(w.exec());
    }

private:
    static ModalRunner& stored()
    {
        static ModalRunner r;
        return r;
    }
};
