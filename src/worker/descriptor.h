#pragma once

#include <unistd.h>

#include <utility>

namespace velk {

// Owns one file descriptor.
class Descriptor {
public:
    explicit Descriptor(int number) : number(number) {}
    Descriptor(Descriptor&& other) noexcept : number(std::exchange(other.number, -1)) {}
    ~Descriptor() { close(); }

    int get() const { return number; }
    bool is_open() const { return number >= 0; }

    void close() {
        if (is_open()) ::close(std::exchange(number, -1));
    }

private:
    int number;
};

}  // namespace velk
