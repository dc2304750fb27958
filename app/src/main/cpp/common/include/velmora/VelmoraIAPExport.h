/*
 * VELMORA_IAP_API marks what libVelmoraIAP exports: the purchase API, the
 * records, the bridge, json98, jnicpp11, base64 and the C interface. The
 * library is built with hidden visibility, so everything else stays inside
 * it and no other binary of the process can take an internal's place.
 *
 * Only the library's own build (VELMORA_IAP_BUILDING_LIBRARY) marks the
 * names; for a game's code, and for the engine module that compiles json98
 * and base64 into itself, the mark is empty: ELF declarations need none.
 * Plain C, since the C interface's header includes it too.
 *
 * VELMORA_IAP_HIDDEN keeps one member of a marked class inside the library:
 * its private members, and the bridge's methods that take the library's own
 * types. (A marked class exports every member, and its vtable and typeinfo,
 * which a game's classes and catch clauses need.)
 */
/* IWYU pragma: private */
#ifndef VELMORA_IAP_EXPORT_H
#define VELMORA_IAP_EXPORT_H

#if defined(VELMORA_IAP_BUILDING_LIBRARY) && defined(__GNUC__) && !defined(_WIN32)
#define VELMORA_IAP_API __attribute__((visibility("default")))
#define VELMORA_IAP_HIDDEN __attribute__((visibility("hidden")))
#else
#define VELMORA_IAP_API
#define VELMORA_IAP_HIDDEN
#endif

#endif /* VELMORA_IAP_EXPORT_H */
