package com.example.game;

import com.velmora.android.sdk.iap.lib.SandboxControl;

/** A game's own Java code scripting the sandbox store, loaded beside it. */
public final class GameScript {
    private GameScript() {}

    public static void cancelNextPayment() {
        SandboxControl.script("startPayment:cancel");
    }
}
