/*
 * Switches the process's locale variables for a scope and searches text for German. The scope
 * object records each variable before changing it, and its destructor replays those records, so
 * the list of saved values is the only state the two halves share. The search is independent of
 * the environment: it collects umlaut and sharp s hits first, then stems, then whole words, and an
 * empty result means nothing on its lists was found.
 */
#pragma once

// Telling the GUI's languages apart in tests: a locale set for a scope, and
// the German words an English window must not show.

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace qvtest
{

// Sets LC_ALL, LC_MESSAGES and LANG for the scope (null leaves a variable
// unset), and puts back what was there.
class ScopedLocale
{
public:
    // LC_ALL outranks LC_MESSAGES, which outranks LANG, so the first two must be unset for LANG to
    // decide. That is why both factories pass null for them.
    ScopedLocale(const char* all, const char* messages, const char* lang)
    {
        Set("LC_ALL", all);
        Set("LC_MESSAGES", messages);
        Set("LANG", lang);
    }
    // English, whatever the caller's environment.
    static ScopedLocale English() { return ScopedLocale(nullptr, nullptr, "C.UTF-8"); }
    static ScopedLocale German() { return ScopedLocale(nullptr, nullptr, "de_DE.UTF-8"); }

    ScopedLocale(ScopedLocale&& other) noexcept : m_saved(std::move(other.m_saved))
    {
        // The destructor of the moved-from object must find no records, or it would restore the
        // old locale while the new owner is still in scope.
        other.m_saved.clear();
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    ~ScopedLocale()
    {
        // Undoes the changes in reverse, so if a name were ever saved twice, its earliest value
        // would be put back last and win.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
        {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved
    {
        std::string name;
        // Tells a variable that was unset from one set to an empty string; both are saved with an
        // empty value.
        bool had;
        std::string value;
    };

    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // The old value is copied into the record before the variable changes, because the pointer
        // from getenv may not survive setenv or unsetenv.
        m_saved.push_back({name, old != nullptr, old != nullptr ? old : ""});
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

    std::vector<Saved> m_saved;
};

// The German words (whole words) and word stems (anywhere in a word) found in
// a text, in UTF-8 or in the ANSI code page; the umlauts and sharp s count as
// German on their own.
inline std::vector<std::string> FindGermanWords(const std::string& text)
{
    static const std::set<std::string> kWords = {
        "Aus",          "Ein",           "Ja",         "Nein",         "von",
        "und",          "zwischen",      "Satz",       "Wert",         "Hilfe",
        "Beenden",      "Neu",           "Drucken",    "Oben",         "Vorne",
        "Rechts",       "Unten",         "Hinten",     "Fokus",        "Kopf",
        "Magazin",      "Halter",        "Schaft",     "Schleife",     "Neustart",
        "Stopp",        "Zoll",          "Meldung",    "Typ",          "Gesamt",
        "Weg",          "Zeit",          "Auftrag",    "Kennzahl",     "Bis",
        "Achse",        "Achsen",        "Farbe",      "Richtung",     "Anzeigen",
        "Ausblenden",   "Kopieren",      "Einfügen",   "Modi",         "Folgen",
        "Spur",         "Anpassen",      "Bearbeiten", "Fenster",      "Lineal",
        "Kompass",      "Mittelpunkt",   "Weitere",    "Punkte",       "Darstellung",
        "Ansichten",    "Einpassen",     "Vollbild",   "Verschieben",  "Drehen",
        "Zoomen",       "Aktualisieren", "Sichtbar",   "Versatz",      "Startwert",
        "Verbindungen", "Kinematik",     "Statistik",  "Verifikation", "Ausgabe",
        "Fortschritt",  "Isometrisch",   "Menü",       "Bericht"};
    // Stems match as case-sensitive substrings, so "Datei" also catches "Dateien", and an entry
    // here must not occur inside an English word that a window may show.
    static const std::vector<std::string> kStems = {
        "Datei",           "Ansicht",          "Steuerung",
        "Einstellung",     "Werkzeug",         "Maschine",
        "Satznummer",      "Zeitbasiert",      "Öffnen",
        "Speicher",        "Kollision",        "Rohteil",
        "Werkstück",       "Werkstueck",       "Bahn",
        "Fehler",          "Abbrechen",        "Schnelllauf",
        "Löschen",         "Spannmittel",      "Vorschub",
        "Eilgang",         "Operationen",      "Bewegung",
        "Schritt",         "Vorherige",        "Nächste",
        "Symbolleiste",    "Erscheinungsbild", "Simulationsmodus",
        "Standardansicht", "Gehäuse",          "Ausgangs",
        "Geschwindigkeit", "Analyse",          "Hinzufügen",
        "Entfernen",       "Gruppe",           "Fehlschnitt",
        "Marken",          "Symbole",          "basiert",
        "Schneide",        "Verlängerung",     "Eigenschaften",
        "Präsentation",    "Tastenbelegung",   "Druck",
        "Layoutdatei",     "Standardlayout",   "laden",
        "speichern",       "nebeneinander",    "untereinander",
        "Grafik",          "Verkleinern",      "Vergrößern"};
    // Each letter or stem is reported once however often it occurs, while a whole word is reported
    // at each occurrence. One word can also hit both lists: "Drucken" yields the stem "Druck" and
    // then the word "Drucken".
    std::vector<std::string> found;
    for (const char* letter : {"ä", "ö", "ü", "ß", "Ä", "Ö", "Ü", "\xE4", "\xF6", "\xFC", "\xDF",
                               "\xC4", "\xD6", "\xDC"})
        if (text.find(letter) != std::string::npos)
            found.push_back(letter);
    for (const std::string& stem : kStems)
        if (text.find(stem) != std::string::npos)
            found.push_back(stem);
    std::string word;
    const auto endWord = [&]
    {
        if (kWords.count(word) != 0)
            found.push_back(word);
        word.clear();
    };
    for (const char c : text)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up count as letters, which keeps a UTF-8 word such as "Menü" in one
        // piece. The unsigned copy is needed because a plain char may be signed and would then
        // never reach 0x80. Digits and punctuation end a word, so "Satz12" is looked up as "Satz".
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || u >= 0x80)
            word += c;
        else
            endWord();
    }
    // A word that runs to the end of the text has no separator after it, so it is looked up here.
    endWord();
    return found;
}

} // namespace qvtest
