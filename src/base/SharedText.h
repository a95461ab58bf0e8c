// A text that several threads read and write: a copy is read under a lock.
#pragma once

#include <mutex>

#include "base/Text.h"

class SharedText {
public:
    Text Get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }
    void Set(const Text& value) {
        std::lock_guard<std::mutex> lock(mutex_);
        value_ = value;
    }
    bool Empty() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_.empty();
    }

private:
    mutable std::mutex mutex_;
    Text value_;
};
