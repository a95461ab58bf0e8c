// A way back to an object for callbacks that may come after it is gone (a
// download's end, say): each callback holds the gate and reaches the object
// only while it is open. The object closes the gate as it goes, which waits
// for a callback that is running.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

template <class Target>
class CallbackGate {
public:
    explicit CallbackGate(Target* target) : state_(std::make_shared<State>()) { state_->target = target; }
    ~CallbackGate() { Close(); }
    CallbackGate(const CallbackGate&) = delete;
    CallbackGate& operator=(const CallbackGate&) = delete;

    // From here on no callback reaches the target; one running has returned.
    void Close() {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->target = nullptr;
    }

    // A callable that runs `step(target, arguments...)` while the gate is open,
    // and nothing after.
    template <class Step>
    auto Bind(Step step) const {
        return [state = state_, step = std::move(step)](auto&&... arguments) {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->target) step(*state->target, std::forward<decltype(arguments)>(arguments)...);
        };
    }

private:
    struct State {
        std::mutex mutex;
        Target* target = nullptr;
    };
    std::shared_ptr<State> state_;
};
