/*
 * Moves a task's atomic state from Running to either CancelRequested or Writing; whichever change
 * comes first wins, and nothing leads back. Scopes keep the current token in a thread-local
 * pointer and restore the previous one, so they can nest. Without a token the points do nothing.
 */
#include "fxl_modern/services/cancellation.h"

namespace fxl::services {

namespace {

thread_local CancelToken* current_token = nullptr;

} // namespace

bool CancelToken::request() {
    int expected = Running;
    return state_.compare_exchange_strong(expected, CancelRequested);
}

bool CancelToken::requested() const {
    return state_.load() == CancelRequested;
}

bool CancelToken::writing() const {
    return state_.load() == Writing;
}

void CancelToken::check() const {
    if (requested()) {
        throw TaskCancelled{};
    }
}

void CancelToken::begin_writing() {
    int expected = Running;
    // A failed exchange stores the state it found in `expected`, so calls for further files pass.
    if (state_.compare_exchange_strong(expected, Writing) || expected == Writing) {
        return;
    }
    throw TaskCancelled{};
}

CancelScope::CancelScope(CancelToken* token)
    : previous_(current_token) {
    current_token = token;
}

CancelScope::~CancelScope() {
    current_token = previous_;
}

CancelToken* current_cancel_token() {
    return current_token;
}

void cancel_point() {
    if (current_token != nullptr) {
        current_token->check();
    }
}

void writing_point() {
    if (current_token != nullptr) {
        current_token->begin_writing();
    }
}

} // namespace fxl::services
