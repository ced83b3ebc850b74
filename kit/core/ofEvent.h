#pragma once
// Events: ordered listener lists that objects register member functions on.
//
// Listeners run in ascending priority; equal priorities run in registration order.
// A registration is identified by (object, method, priority): adding one removes an
// equal registration first (so re-adding moves it to the end of its priority), and
// removing matches all three. A dispatch walks the listeners as they were when it
// began: one removed meanwhile is skipped, one added meanwhile waits for the next
// dispatch. Listeners may destroy other listeners' owners or the event itself.
// A listener returning bool stops the dispatch by returning true. Exceptions thrown
// by a listener propagate out of notify.
//
// Each event has its own recursive mutex, held during add, remove and notify, so
// nested calls on one thread never deadlock.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <typeinfo>
#include <vector>

//! Standard priorities: before the application's handlers, the application's, after them.
enum ofEventOrder {
    OF_EVENT_ORDER_BEFORE_APP = 0,
    OF_EVENT_ORDER_APP = 100,
    OF_EVENT_ORDER_AFTER_APP = 200,
};

//! Identity of a registration target: an object and a function, compared by value.
class ofEventListenerKey {
public:
    ofEventListenerKey() = default;
    //! The key of `function` (a member or free function pointer, or any trivially
    //! copyable callable up to 32 bytes) called on `object` (null for free functions).
    template <class Function> static ofEventListenerKey make(const void* object, Function function) {
        static_assert(std::is_trivially_copyable_v<Function> && sizeof(Function) <= sizeof(Bytes),
                      "ofEventListenerKey::make(): unsupported function type");
        ofEventListenerKey key;
        key.object = object;
        key.type = &typeid(Function);
        std::memcpy(key.bytes.data(), &function, sizeof(Function));
        return key;
    }

    bool operator==(const ofEventListenerKey& other) const {
        return object == other.object &&
               (type == other.type || (type && other.type && *type == *other.type)) && bytes == other.bytes;
    }
    bool operator!=(const ofEventListenerKey& other) const { return !(*this == other); }

private:
    using Bytes = std::array<unsigned char, 32>;
    const void* object = nullptr;
    const std::type_info* type = nullptr;
    Bytes bytes{};
};

//! The listener list and dispatch shared by ofEvent<T> and ofEvent<void>.
//! `Function` returns true to stop the dispatch.
template <class Function> class ofBaseEvent {
public:
    using ListenerFunction = Function;

    ofBaseEvent() : data(std::make_shared<Data>()) {}
    //! A copy is a new event without listeners: registrations belong to one event.
    ofBaseEvent(const ofBaseEvent&) : data(std::make_shared<Data>()) {}
    //! Assignment keeps this event's own listeners.
    ofBaseEvent& operator=(const ofBaseEvent&) { return *this; }
    //! A dispatch still running calls no further listener of a destroyed event.
    ~ofBaseEvent() {
        std::lock_guard<std::recursive_mutex> lock(data->mutex);
        for (auto& entry : data->listeners)
            entry->removed = true;
        data->listeners.clear();
    }

    //! Registers `function` under `key` at `priority`, after replacing an equal registration.
    void add(Function function, const ofEventListenerKey& key, int priority) {
        std::lock_guard<std::recursive_mutex> lock(data->mutex);
        eraseEntry(key, priority);
        auto& list = data->listeners;
        auto at = std::upper_bound(list.begin(), list.end(), priority,
                                   [](int p, const std::shared_ptr<Entry>& e) { return p < e->priority; });
        list.insert(at, std::make_shared<Entry>(Entry{std::move(function), key, priority, false}));
    }
    //! Removes the registration of `key` at `priority`; nothing when there is none.
    void remove(const ofEventListenerKey& key, int priority) {
        std::lock_guard<std::recursive_mutex> lock(data->mutex);
        eraseEntry(key, priority);
    }
    //! Number of registered listeners.
    std::size_t size() const {
        std::lock_guard<std::recursive_mutex> lock(data->mutex);
        return data->listeners.size();
    }
    //! While disabled, notify calls nobody.
    void disable() { setEnabled(false); }
    void enable() { setEnabled(true); }
    bool isEnabled() const {
        std::lock_guard<std::recursive_mutex> lock(data->mutex);
        return data->enabled;
    }

protected:
    //! Calls the listeners registered when the dispatch begins, skipping removed ones.
    template <class... Args> void dispatch(Args&... args) {
        std::shared_ptr<Data> keep = data; // outlives *this when a listener destroys it
        std::lock_guard<std::recursive_mutex> lock(keep->mutex);
        if (!keep->enabled || keep->listeners.empty()) return;
        std::vector<std::shared_ptr<Entry>> snapshot = keep->listeners;
        for (auto& entry : snapshot) {
            if (entry->removed) continue;
            if (entry->function(args...)) break;
        }
    }

private:
    struct Entry {
        Function function;
        ofEventListenerKey key;
        int priority;
        bool removed;
    };
    struct Data {
        std::recursive_mutex mutex;
        std::vector<std::shared_ptr<Entry>> listeners;
        bool enabled = true;
    };

    void eraseEntry(const ofEventListenerKey& key, int priority) {
        auto& list = data->listeners;
        auto it = std::find_if(list.begin(), list.end(), [&](const std::shared_ptr<Entry>& e) {
            return e->priority == priority && e->key == key;
        });
        if (it == list.end()) return;
        (*it)->removed = true;
        list.erase(it);
    }
    void setEnabled(bool enabled) {
        std::lock_guard<std::recursive_mutex> lock(data->mutex);
        data->enabled = enabled;
    }

    std::shared_ptr<Data> data;
};

namespace ofEventDetail {

template <class T> struct identity { using type = T; };

//! Calls a listener; a bool result is its request to stop the dispatch.
template <class F, class... A> bool call(F& f, A&&... args) {
    if constexpr (std::is_same_v<std::invoke_result_t<F&, A...>, bool>) {
        return std::invoke(f, std::forward<A>(args)...);
    } else {
        std::invoke(f, std::forward<A>(args)...);
        return false;
    }
}

//! The dispatch function of `method` on `object` for an event of T (void: no argument).
template <class T, class C, class M> auto bind(C* object, M method) {
    if constexpr (std::is_void_v<T>) {
        return std::function<bool(const void*)>([object, method](const void* sender) {
            if constexpr (std::is_invocable_v<M, C*, const void*>)
                return call(method, object, sender);
            else
                return call(method, object);
        });
    } else {
        return std::function<bool(const void*, T&)>([object, method](const void* sender, T& args) {
            if constexpr (std::is_invocable_v<M, C*, const void*, T&>)
                return call(method, object, sender, args);
            else
                return call(method, object, args);
        });
    }
}

} // namespace ofEventDetail

//! An event carrying an argument of type T, handed to listeners by reference.
template <class T> class ofEvent : public ofBaseEvent<std::function<bool(const void* sender, T& args)>> {
public:
    using ArgumentsType = T;

    //! Raises the event; `sender` is passed through to listeners that take one.
    void notify(const void* sender, T& args) { this->dispatch(sender, args); }
    void notify(T& args) { notify(nullptr, args); }

    //! Registers `method` of `object` (one of the forms of ofAddListener).
    template <class Obj, class C, class R, class... A>
    void addListener(Obj* object, R (C::*method)(A...), int priority = OF_EVENT_ORDER_AFTER_APP) {
        C* target = object;
        this->add(ofEventDetail::bind<T>(target, method), ofEventListenerKey::make(target, method), priority);
    }
    template <class Obj, class C, class R, class... A>
    void removeListener(Obj* object, R (C::*method)(A...), int priority = OF_EVENT_ORDER_AFTER_APP) {
        C* target = object;
        this->remove(ofEventListenerKey::make(target, method), priority);
    }
};

//! An event without an argument.
template <> class ofEvent<void> : public ofBaseEvent<std::function<bool(const void* sender)>> {
public:
    void notify(const void* sender = nullptr) { dispatch(sender); }

    template <class Obj, class C, class R, class... A>
    void addListener(Obj* object, R (C::*method)(A...), int priority = OF_EVENT_ORDER_AFTER_APP) {
        C* target = object;
        add(ofEventDetail::bind<void>(target, method), ofEventListenerKey::make(target, method), priority);
    }
    template <class Obj, class C, class R, class... A>
    void removeListener(Obj* object, R (C::*method)(A...), int priority = OF_EVENT_ORDER_AFTER_APP) {
        C* target = object;
        remove(ofEventListenerKey::make(target, method), priority);
    }
};

//! The argument type of an event-like class E: E::ArgumentsType unless specialised.
template <class E, class = void> struct ofEventArguments {};
template <class E> struct ofEventArguments<E, std::void_t<typename E::ArgumentsType>> {
    using type = typename E::ArgumentsType;
};

// Registration of member functions on anything with ofEventArguments and the
// addListener / removeListener members of ofEvent (events and parameters). The
// listener forms of an argument type T take (T&), (const T&), (const void* sender, T&)
// or (const void* sender, const T&) and return void or bool; those of ofEvent<void>
// take () or (const void* sender). The method's signature picks among overloads.

template <class E> using ofEventArgumentsOf = typename ofEventArguments<E>::type;

template <class E, class Obj, class C, class R>
void ofAddListener(E& e, Obj* obj, R (C::*m)(ofEventArgumentsOf<E>&),
                   int priority = OF_EVENT_ORDER_AFTER_APP) {
    e.addListener(obj, m, priority);
}
template <class E, class Obj, class C, class R>
void ofAddListener(E& e, Obj* obj, R (C::*m)(const ofEventArgumentsOf<E>&),
                   int priority = OF_EVENT_ORDER_AFTER_APP) {
    e.addListener(obj, m, priority);
}
template <class E, class Obj, class C, class R>
void ofAddListener(E& e, Obj* obj, R (C::*m)(const void*, ofEventArgumentsOf<E>&),
                   int priority = OF_EVENT_ORDER_AFTER_APP) {
    e.addListener(obj, m, priority);
}
template <class E, class Obj, class C, class R>
void ofAddListener(E& e, Obj* obj, R (C::*m)(const void*, const ofEventArgumentsOf<E>&),
                   int priority = OF_EVENT_ORDER_AFTER_APP) {
    e.addListener(obj, m, priority);
}
template <class Obj, class C, class R>
void ofAddListener(ofEvent<void>& e, Obj* obj, R (C::*m)(), int priority = OF_EVENT_ORDER_AFTER_APP) {
    e.addListener(obj, m, priority);
}
template <class Obj, class C, class R>
void ofAddListener(ofEvent<void>& e, Obj* obj, R (C::*m)(const void*),
                   int priority = OF_EVENT_ORDER_AFTER_APP) {
    e.addListener(obj, m, priority);
}

template <class E, class Obj, class C, class R>
void ofRemoveListener(E& e, Obj* obj, R (C::*m)(ofEventArgumentsOf<E>&),
                      int priority = OF_EVENT_ORDER_AFTER_APP) {
    e.removeListener(obj, m, priority);
}
template <class E, class Obj, class C, class R>
void ofRemoveListener(E& e, Obj* obj, R (C::*m)(const ofEventArgumentsOf<E>&),
                      int priority = OF_EVENT_ORDER_AFTER_APP) {
    e.removeListener(obj, m, priority);
}
template <class E, class Obj, class C, class R>
void ofRemoveListener(E& e, Obj* obj, R (C::*m)(const void*, ofEventArgumentsOf<E>&),
                      int priority = OF_EVENT_ORDER_AFTER_APP) {
    e.removeListener(obj, m, priority);
}
template <class E, class Obj, class C, class R>
void ofRemoveListener(E& e, Obj* obj, R (C::*m)(const void*, const ofEventArgumentsOf<E>&),
                      int priority = OF_EVENT_ORDER_AFTER_APP) {
    e.removeListener(obj, m, priority);
}
template <class Obj, class C, class R>
void ofRemoveListener(ofEvent<void>& e, Obj* obj, R (C::*m)(), int priority = OF_EVENT_ORDER_AFTER_APP) {
    e.removeListener(obj, m, priority);
}
template <class Obj, class C, class R>
void ofRemoveListener(ofEvent<void>& e, Obj* obj, R (C::*m)(const void*),
                      int priority = OF_EVENT_ORDER_AFTER_APP) {
    e.removeListener(obj, m, priority);
}

//! Raises `e` with `args`, without or with a sender.
template <class T> void ofNotifyEvent(ofEvent<T>& e, typename ofEventDetail::identity<T>::type& args) {
    e.notify(nullptr, args);
}
template <class T>
void ofNotifyEvent(ofEvent<T>& e, typename ofEventDetail::identity<T>::type& args, const void* sender) {
    e.notify(sender, args);
}
//! Raises `e` with a temporary (for example `this` on an event of pointers).
template <class T>
void ofNotifyEvent(ofEvent<T>& e, typename ofEventDetail::identity<T>::type&& args,
                   const void* sender = nullptr) {
    e.notify(sender, args);
}
inline void ofNotifyEvent(ofEvent<void>& e, const void* sender = nullptr) {
    e.notify(sender);
}
