#pragma once

// A function the registry calls with each argument list dispatched on an
// address. Listeners are compared for removal: copies of one stored callback
// are the same listener, and so are two bindings of the same method to the
// same object; a new callback that only runs the same code is a different one.
#include "app/formats/osc_types.h"

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace velto {

class OscListener {
public:
    // An empty listener; calling it does nothing.
    OscListener() = default;

    // A stored callback, with its own identity.
    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, OscListener> && std::invocable<F&, const OscArgs&>)
    OscListener(F&& function)
        : m_impl(std::make_shared<const Callback<std::decay_t<F>>>(std::forward<F>(function)))
    {
    }

    // `method` of `object`; equal to any other binding of both.
    template <class T, class C>
        requires std::derived_from<T, C>
    static OscListener bind(T* object, void (C::*method)(const OscArgs&))
    {
        return OscListener(std::make_shared<const Method<C, void (C::*)(const OscArgs&)>>(object, method));
    }
    template <class T, class C>
        requires std::derived_from<T, C>
    static OscListener bind(const T* object, void (C::*method)(const OscArgs&) const)
    {
        return OscListener(
            std::make_shared<const Method<const C, void (C::*)(const OscArgs&) const>>(object, method));
    }

    bool isEmpty() const { return !m_impl; }

    void operator()(const OscArgs& args) const
    {
        if (m_impl)
            m_impl->call(args);
    }

    friend bool operator==(const OscListener& a, const OscListener& b)
    {
        if (a.m_impl == b.m_impl)
            return true;
        return a.m_impl && b.m_impl && a.m_impl->sameAs(*b.m_impl);
    }

private:
    struct Impl {
        virtual ~Impl() = default;
        virtual void call(const OscArgs& args) const = 0;
        virtual bool sameAs(const Impl& other) const = 0;
    };

    template <class F>
    struct Callback final : Impl {
        template <class G>
        explicit Callback(G&& g) : function(std::forward<G>(g)) {}
        void call(const OscArgs& args) const override { std::invoke(function, args); }
        // Only the very same stored callback (pointer-equal) matches.
        bool sameAs(const Impl&) const override { return false; }
        mutable F function;
    };

    template <class C, class M>
    struct Method final : Impl {
        Method(C* o, M m) : object(o), method(m) {}
        void call(const OscArgs& args) const override { (object->*method)(args); }
        bool sameAs(const Impl& other) const override
        {
            if (typeid(other) != typeid(*this))
                return false;
            const auto& that = static_cast<const Method&>(other);
            return that.object == object && that.method == method;
        }
        C* object;
        M method;
    };

    explicit OscListener(std::shared_ptr<const Impl> impl) : m_impl(std::move(impl)) {}

    std::shared_ptr<const Impl> m_impl;
};

} // namespace velto
