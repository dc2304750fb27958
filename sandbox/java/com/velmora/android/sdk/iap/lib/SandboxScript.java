package com.velmora.android.sdk.iap.lib;

import java.util.ArrayDeque;
import java.util.ArrayList;
import java.util.EnumMap;
import java.util.List;
import java.util.Map;

/**
 * The outcomes the sandbox store gives its coming requests: one queue per
 * request, taken in order as requests arrive; a request with an empty queue
 * gets the store's default outcome (the payment's one is the scenario).
 *
 * <p>Steps are written {@code request:outcome}, comma-separated, e.g.
 * {@code startPayment:cancel,startPayment:success}. Anything unknown is
 * refused with an {@link IllegalArgumentException} that names it.
 */
final class SandboxScript {
    /** The store's requests, by the wrapper's method names. */
    enum Request {
        GET_PRODUCT_DETAILS("getProductDetails"),
        GET_OWNED_LIST("getOwnedList"),
        START_PAYMENT("startPayment"),
        CONSUME_PURCHASED_ITEMS("consumePurchasedItems");

        final String methodName;

        Request(String methodName) {
            this.methodName = methodName;
        }

        static Request fromName(String name) {
            for (Request r : values()) {
                if (r.methodName.equals(name)) {
                    return r;
                }
            }
            throw new IllegalArgumentException("unknown sandbox request '" + name
                + "' (known: getProductDetails, getOwnedList, startPayment, consumePurchasedItems)");
        }
    }

    /** What the store does with one request. */
    enum Outcome {
        /** The request succeeds, answered after a short delay. */
        SUCCESS(true),
        /** The user cancels the payment (code 1). */
        CANCEL(false),
        /** The payment fails with an error code and text (code -1008). */
        ERROR(false),
        /** The answer's JSON text is cut in half. */
        MALFORMED(true),
        /** The answer is delivered twice. */
        DUPLICATE(true),
        /** The answer comes after a few seconds. */
        LATE(true),
        /**
         * The payment completes but its answer is never delivered, as when the
         * app was killed before it arrived: only the owned list shows it.
         */
        UNANSWERED(false);

        private final boolean anyRequest;

        Outcome(boolean anyRequest) {
            this.anyRequest = anyRequest;
        }

        boolean appliesTo(Request request) {
            return anyRequest || request == Request.START_PAYMENT;
        }

        String label() {
            return name().toLowerCase(java.util.Locale.ROOT);
        }

        static Outcome fromName(String name) {
            for (Outcome o : values()) {
                if (o.label().equals(name)) {
                    return o;
                }
            }
            throw new IllegalArgumentException("unknown sandbox outcome '" + name
                + "' (known: success, cancel, error, malformed, duplicate, late, unanswered)");
        }

        /** A whole-run scenario: the outcome of every payment not scripted otherwise. */
        static Outcome fromScenario(String scenario) {
            if (scenario.equals("default")) {
                return SUCCESS;
            }
            try {
                return fromName(scenario);
            } catch (IllegalArgumentException unknown) {
                throw new IllegalArgumentException("unknown sandbox scenario '" + scenario
                    + "' (known: default, cancel, error, malformed, duplicate, late, unanswered)");
            }
        }
    }

    private final Map<Request, ArrayDeque<Outcome>> queues = new EnumMap<>(Request.class);
    private final Outcome paymentDefault;

    SandboxScript(Outcome paymentDefault) {
        this.paymentDefault = paymentDefault;
        for (Request r : Request.values()) {
            queues.put(r, new ArrayDeque<>());
        }
    }

    /** Appends the steps; nothing is appended when any of them is refused. */
    synchronized void append(String steps) {
        List<Request> requests = new ArrayList<>();
        List<Outcome> outcomes = new ArrayList<>();
        for (String step : steps.split(",", -1)) {
            String trimmed = step.trim();
            if (trimmed.isEmpty() && steps.trim().isEmpty()) {
                continue;
            }
            int colon = trimmed.indexOf(':');
            if (colon < 0) {
                throw new IllegalArgumentException(
                    "sandbox script step '" + trimmed + "' is not request:outcome");
            }
            Request request = Request.fromName(trimmed.substring(0, colon).trim());
            Outcome outcome = Outcome.fromName(trimmed.substring(colon + 1).trim());
            if (!outcome.appliesTo(request)) {
                throw new IllegalArgumentException("sandbox outcome '" + outcome.label()
                    + "' applies to startPayment only, not to " + request.methodName);
            }
            requests.add(request);
            outcomes.add(outcome);
        }
        for (int i = 0; i < requests.size(); ++i) {
            queues.get(requests.get(i)).add(outcomes.get(i));
        }
    }

    synchronized Outcome next(Request request) {
        Outcome scripted = queues.get(request).poll();
        if (scripted != null) {
            return scripted;
        }
        return request == Request.START_PAYMENT ? paymentDefault : Outcome.SUCCESS;
    }

    synchronized void clear() {
        for (ArrayDeque<Outcome> queue : queues.values()) {
            queue.clear();
        }
    }

    /** The steps not yet taken, in the form {@link #append} reads. */
    synchronized String pending() {
        StringBuilder text = new StringBuilder();
        for (Map.Entry<Request, ArrayDeque<Outcome>> entry : queues.entrySet()) {
            for (Outcome outcome : entry.getValue()) {
                text.append(text.length() == 0 ? "" : ",")
                    .append(entry.getKey().methodName)
                    .append(':')
                    .append(outcome.label());
            }
        }
        return text.toString();
    }
}
