#!/usr/bin/env python3
"""Writes data/catalogue.json, the seed catalogue shared by the central server and the demo site.

The output depends only on this file (fixed random seed), so running it again gives the same
catalogue:  python3 data/make_catalogue.py [--output data/catalogue.json]

Counts are chosen against the central server's community score
    1 + 3 * count_added + count_viewed // 10 - 10 * count_flagged
(each seeded flag weighs 2, that is -10): ordinary videos stay above 0, a group of heavily
flagged videos falls below it, and a few videos nobody has reported yet score 1.
"""

import argparse
import json
import os
import random
import sys

SEED = 20240611
LANGUAGES = ["en", "fr", "de", "es", "it", "nl"]
ID_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-"
NEGATIVE_COUNT = 30
UNREPORTED_COUNT = 12
ZERO_DURATION_COUNT = 5
# Small words left out of keywords (the server ignores them as search words too).
STOP_WORDS = {"the", "and", "for", "with", "of", "to", "in", "on", "an", "at", "is", "le", "la",
              "les", "des", "du", "et", "un", "une", "der", "die", "das", "und", "ein", "eine",
              "mit", "el", "los", "las", "con", "del", "il", "lo", "gli", "di", "per", "de", "het",
              "een", "en", "van", "met"}

# Countries (ISO 3166-1 numeric, as in the server's list) where each language is spoken.
COUNTRIES = {
    "en": [826, 840, 36, 124, 372, 554],
    "fr": [250, 56, 756, 124, 442],
    "de": [276, 40, 756],
    "es": [724, 484, 32, 152, 170],
    "it": [380, 756],
    "nl": [528, 56],
}

AUTHORS = {
    "en": ["LittleLearners", "TinyTrailsTV", "SproutSchool", "HappyHedgehogKids", "PaintPotPals"],
    "fr": ["PetitsCurieux", "LaCabaneAuxIdees", "BambinsTV", "LesCopainsDuSoleil"],
    "de": ["KinderKiste", "EntdeckerZwerge", "LernLaterne", "SpielWiese"],
    "es": ["PequeSabios", "LaCasitaDeColores", "MundoPeque", "CuentaConmigo"],
    "it": ["BimbiCuriosi", "LaScatolaMagica", "PiccoliGeni", "ArcobalenoTV"],
    "nl": ["KleuterKanaal", "DeLeesKikker", "SlimmeMuisjes", "SpeelTuinTV"],
}

DESCRIPTIONS = {
    "en": "A short video about {topic} for children aged {a} to {b}.",
    "fr": "Une petite vidéo sur le thème « {topic} » pour les enfants de {a} à {b} ans.",
    "de": "Ein kurzes Video zum Thema {topic} für Kinder von {a} bis {b} Jahren.",
    "es": "Un vídeo corto sobre {topic} para niños de {a} a {b} años.",
    "it": "Un breve video su {topic} per bambini dai {a} ai {b} anni.",
    "nl": "Een korte video over {topic} voor kinderen van {a} tot {b} jaar.",
}

# Per topic: the youngest age_min, the oldest age_min, the range width (min, max), and per
# language: the topic's name, title templates ({x} is filled from the items) and keywords.
TOPICS = {
    "animals": {
        "ages": (0, 5, (3, 6)),
        "en": ("animals", ["The {x} Song", "All About the {x}", "Baby {x} at the Zoo", "Meet the {x}"],
               ["Elephant", "Lion", "Penguin", "Giraffe", "Monkey", "Turtle", "Owl", "Zebra"],
               ["animals", "zoo"]),
        "fr": ("animaux", ["La chanson du {x}", "Tout sur le {x}", "Le {x} au zoo"],
               ["lion", "pingouin", "singe", "hibou", "zèbre", "crocodile"], ["animaux", "zoo"]),
        "de": ("Tiere", ["Das {x}-Lied", "Alles über den {x}", "Der kleine {x} im Zoo"],
               ["Löwe", "Pinguin", "Affe", "Elefant", "Igel", "Fuchs"], ["tiere", "zoo"]),
        "es": ("animales", ["La canción del {x}", "Todo sobre el {x}", "El {x} en el zoo"],
               ["león", "pingüino", "mono", "elefante", "búho", "cocodrilo"], ["animales", "zoo"]),
        "it": ("animali", ["La canzone del {x}", "Tutto sul {x}", "Il {x} allo zoo"],
               ["leone", "pinguino", "elefante", "gufo", "coccodrillo", "cavallo"], ["animali", "zoo"]),
        "nl": ("dieren", ["Het liedje van de {x}", "Alles over de {x}", "De {x} in de dierentuin"],
               ["leeuw", "pinguïn", "aap", "olifant", "uil", "giraf"], ["dieren", "dierentuin"]),
    },
    "numbers": {
        "ages": (1, 5, (2, 4)),
        "en": ("numbers", ["Counting to {x}", "Number {x} Song", "Learn to Count to {x}"],
               ["5", "10", "20", "50", "100"], ["numbers", "counting", "maths"]),
        "fr": ("chiffres", ["Compter jusqu'à {x}", "La chanson du chiffre {x}"],
               ["5", "10", "20", "100"], ["chiffres", "compter"]),
        "de": ("Zahlen", ["Zählen bis {x}", "Das Lied der Zahl {x}"],
               ["5", "10", "20", "100"], ["zahlen", "zählen", "mathe"]),
        "es": ("números", ["Contar hasta {x}", "La canción del número {x}"],
               ["5", "10", "20", "100"], ["números", "contar"]),
        "it": ("numeri", ["Contare fino a {x}", "La canzone del numero {x}"],
               ["5", "10", "20", "100"], ["numeri", "contare"]),
        "nl": ("getallen", ["Tellen tot {x}", "Het liedje van getal {x}"],
               ["5", "10", "20", "100"], ["getallen", "tellen", "rekenen"]),
    },
    "letters": {
        "ages": (2, 6, (2, 4)),
        "en": ("letters", ["The Letter {x}", "Phonics: {x} Sounds", "{x} is for Apple and Ant"],
               ["A", "B", "C", "M", "S", "Z"], ["letters", "alphabet", "phonics", "reading"]),
        "fr": ("lettres", ["La lettre {x}", "Le son {x} pour les petits"],
               ["A", "B", "M", "S", "Z"], ["lettres", "alphabet", "lecture"]),
        "de": ("Buchstaben", ["Der Buchstabe {x}", "Wir lernen das {x}"],
               ["A", "B", "M", "S", "Z"], ["buchstaben", "abc", "lesen"]),
        "es": ("letras", ["La letra {x}", "Aprendemos la {x}"],
               ["A", "B", "M", "S", "Ñ"], ["letras", "abecedario", "leer"]),
        "it": ("lettere", ["La lettera {x}", "Impariamo la {x}"],
               ["A", "B", "M", "S", "Z"], ["lettere", "alfabeto", "leggere"]),
        "nl": ("letters", ["De letter {x}", "We leren de {x}"],
               ["A", "B", "M", "S", "Z"], ["letters", "alfabet", "lezen"]),
    },
    "songs": {
        "ages": (0, 4, (3, 5)),
        "en": ("songs", ["{x} Sing-Along", "{x} with Actions", "{x} (Lullaby Version)"],
               ["Row Row Row Your Boat", "Old MacDonald", "The Wheels on the Bus",
                "If You're Happy", "Baa Baa Black Sheep", "Hickory Dickory Dock"],
               ["songs", "nursery", "rhymes", "music"]),
        "fr": ("comptines", ["{x} en chanson", "{x} pour les tout-petits"],
               ["Frère Jacques", "Au clair de la lune", "Une souris verte", "Il pleut bergère"],
               ["comptines", "chansons", "musique"]),
        "de": ("Kinderlieder", ["{x} zum Mitsingen", "{x} für die Kleinen"],
               ["Alle meine Entchen", "Hänschen klein", "Der Kuckuck und der Esel", "Backe backe Kuchen"],
               ["kinderlieder", "lieder", "musik"]),
        "es": ("canciones", ["{x} para cantar", "{x} para los peques"],
               ["Los pollitos dicen", "La vaca Lola", "Debajo de un botón", "El patio de mi casa"],
               ["canciones", "infantiles", "música"]),
        "it": ("canzoni", ["{x} da cantare", "{x} per i più piccoli"],
               ["Nella vecchia fattoria", "Il coccodrillo come fa", "Giro giro tondo", "Fra Martino"],
               ["canzoni", "filastrocche", "musica"]),
        "nl": ("liedjes", ["{x} om mee te zingen", "{x} voor de kleintjes"],
               ["Altijd is Kortjakje ziek", "Hoedje van papier", "In de maneschijn", "Berend Botje"],
               ["liedjes", "kinderliedjes", "muziek"]),
    },
    "science": {
        "ages": (5, 9, (3, 4)),
        "en": ("science", ["Why Is the Sky Blue? {x}", "Science Lab: {x}", "Easy Experiments: {x}"],
               ["Rainbows", "Magnets", "Volcanoes", "Floating and Sinking", "Static Electricity",
                "Plant Growth"],
               ["science", "experiments", "nature"]),
        "fr": ("sciences", ["Petites expériences : {x}", "La science des {x}"],
               ["aimants", "volcans", "arcs-en-ciel", "plantes"], ["sciences", "expériences"]),
        "de": ("Wissenschaft", ["Experimente für Kinder: {x}", "Warum gibt es {x}?"],
               ["Magnete", "Vulkane", "Regenbogen", "Pflanzen"], ["wissenschaft", "experimente"]),
        "es": ("ciencia", ["Experimentos fáciles: {x}", "La ciencia de los {x}"],
               ["imanes", "volcanes", "arcoíris", "plantas"], ["ciencia", "experimentos"]),
        "it": ("scienza", ["Esperimenti facili: {x}", "La scienza dei {x}"],
               ["magneti", "vulcani", "arcobaleni", "semi"], ["scienza", "esperimenti"]),
        "nl": ("wetenschap", ["Proefjes voor kinderen: {x}", "Hoe werken {x}?"],
               ["magneten", "vulkanen", "regenbogen", "planten"], ["wetenschap", "proefjes"]),
    },
    "space": {
        "ages": (4, 9, (3, 4)),
        "en": ("space", ["Journey to {x}", "Planets for Kids: {x}", "Astronaut Facts: {x}"],
               ["Mars", "the Moon", "Jupiter", "Saturn", "the Sun", "the Stars"],
               ["space", "planets", "astronomy"]),
        "fr": ("espace", ["Voyage vers {x}", "Les planètes : {x}"],
               ["Mars", "la Lune", "Jupiter", "Saturne"], ["espace", "planètes"]),
        "de": ("Weltraum", ["Reise zum {x}", "Planeten für Kinder: {x}"],
               ["Mars", "Mond", "Jupiter", "Saturn"], ["weltraum", "planeten"]),
        "es": ("espacio", ["Viaje a {x}", "Los planetas: {x}"],
               ["Marte", "la Luna", "Júpiter", "Saturno"], ["espacio", "planetas"]),
        "it": ("spazio", ["Viaggio su {x}", "I pianeti: {x}"],
               ["Marte", "la Luna", "Giove", "Saturno"], ["spazio", "pianeti"]),
        "nl": ("ruimte", ["Reis naar {x}", "Planeten voor kinderen: {x}"],
               ["Mars", "de maan", "Jupiter", "Saturnus"], ["ruimte", "planeten"]),
    },
    "dinosaurs": {
        "ages": (3, 8, (3, 4)),
        "en": ("dinosaurs", ["Dinosaur Facts: {x}", "The Mighty {x}", "{x} Dino Dance"],
               ["T-Rex", "Triceratops", "Stegosaurus", "Diplodocus", "Velociraptor"],
               ["dinosaurs", "dino", "fossils"]),
        "fr": ("dinosaures", ["Le {x}, roi des dinosaures", "Tout sur le {x}"],
               ["tyrannosaure", "tricératops", "diplodocus"], ["dinosaures", "fossiles"]),
        "de": ("Dinosaurier", ["Der {x}", "Dino-Wissen: {x}"],
               ["Tyrannosaurus", "Triceratops", "Stegosaurus"], ["dinosaurier", "dinos"]),
        "es": ("dinosaurios", ["El {x}", "Todo sobre el {x}"],
               ["tiranosaurio", "triceratops", "diplodocus"], ["dinosaurios", "fósiles"]),
        "it": ("dinosauri", ["Il {x}", "Tutto sul {x}"],
               ["tirannosauro", "triceratopo", "stegosauro"], ["dinosauri", "fossili"]),
        "nl": ("dinosaurussen", ["De {x}", "Alles over de {x}"],
               ["tyrannosaurus", "triceratops", "stegosaurus"], ["dinosaurussen", "dino"]),
    },
    "drawing": {
        "ages": (3, 9, (3, 4)),
        "en": ("drawing", ["How to Draw a {x}", "Easy Drawing: {x}", "Paint a {x} with Me"],
               ["Cat", "House", "Rocket", "Butterfly", "Dragon", "Flower"],
               ["drawing", "art", "painting", "crafts"]),
        "fr": ("dessin", ["Comment dessiner un {x}", "Dessin facile : un {x}"],
               ["chat", "papillon", "dragon", "bateau"], ["dessin", "art", "peinture"]),
        "de": ("Malen", ["Wie male ich einen {x}?", "Einfach zeichnen: ein {x}"],
               ["Drachen", "Schmetterling", "Baum", "Hund"], ["malen", "zeichnen", "basteln"]),
        "es": ("dibujo", ["Cómo dibujar un {x}", "Dibujo fácil: un {x}"],
               ["gato", "dragón", "barco", "cohete"], ["dibujo", "arte", "pintar"]),
        "it": ("disegno", ["Come disegnare un {x}", "Disegno facile: un {x}"],
               ["gatto", "drago", "razzo", "fiore"], ["disegno", "arte", "colorare"]),
        "nl": ("tekenen", ["Hoe teken je een {x}?", "Makkelijk tekenen: een {x}"],
               ["kat", "draak", "raket", "vlinder"], ["tekenen", "kunst", "knutselen"]),
    },
    "cooking": {
        "ages": (4, 10, (2, 3)),
        "en": ("cooking", ["Kids in the Kitchen: {x}", "Let us Bake {x}", "Healthy Snack: {x}"],
               ["Pancakes", "Banana Bread", "Fruit Salad", "Pizza", "Cookies"],
               ["cooking", "baking", "kitchen", "recipes"]),
        "fr": ("cuisine", ["Les petits chefs : {x}", "Cuisiner des {x}"],
               ["crêpes", "madeleines", "gaufres"], ["cuisine", "recettes"]),
        "de": ("Kochen", ["Kinderküche: {x}", "Wir backen {x}"],
               ["Pfannkuchen", "Plätzchen", "Obstsalat"], ["kochen", "backen", "rezepte"]),
        "es": ("cocina", ["Pequeños chefs: {x}", "Cocinamos {x}"],
               ["churros", "tortitas", "galletas"], ["cocina", "recetas"]),
        "it": ("cucina", ["Piccoli chef: {x}", "Cuciniamo la {x}"],
               ["pizza", "pasta fresca", "crostata"], ["cucina", "ricette"]),
        "nl": ("koken", ["Kleine koks: {x}", "We bakken {x}"],
               ["pannenkoeken", "koekjes", "poffertjes"], ["koken", "bakken", "recepten"]),
    },
    "colours": {
        "ages": (0, 4, (2, 4)),
        "en": ("colours and shapes", ["Learn the Colour {x}", "Shapes and Colours: {x}"],
               ["Red", "Blue", "Yellow", "Green", "Purple"], ["colours", "colors", "shapes"]),
        "fr": ("couleurs", ["La couleur {x}", "Formes et couleurs : {x}"],
               ["rouge", "bleu", "jaune", "vert"], ["couleurs", "formes"]),
        "de": ("Farben", ["Die Farbe {x}", "Formen und Farben: {x}"],
               ["Rot", "Blau", "Gelb", "Grün"], ["farben", "formen"]),
        "es": ("colores", ["El color {x}", "Formas y colores: {x}"],
               ["rojo", "azul", "amarillo", "verde"], ["colores", "formas"]),
        "it": ("colori", ["Il colore {x}", "Forme e colori: {x}"],
               ["rosso", "blu", "giallo", "verde"], ["colori", "forme"]),
        "nl": ("kleuren", ["De kleur {x}", "Vormen en kleuren: {x}"],
               ["rood", "blauw", "geel", "groen"], ["kleuren", "vormen"]),
    },
    "vehicles": {
        "ages": (1, 6, (3, 4)),
        "en": ("vehicles", ["The Busy {x}", "{x} Adventures", "How Does a {x} Work?"],
               ["Fire Truck", "Digger", "Tractor", "Train", "Garbage Truck", "Helicopter"],
               ["vehicles", "trucks", "cars", "machines"]),
        "fr": ("véhicules", ["Le {x} en action", "Comment marche un {x} ?"],
               ["camion de pompiers", "tracteur", "train", "hélicoptère"], ["véhicules", "camions"]),
        "de": ("Fahrzeuge", ["Der {x} bei der Arbeit", "Wie funktioniert ein {x}?"],
               ["Bagger", "Traktor", "Zug", "Feuerwehrauto"], ["fahrzeuge", "bagger", "autos"]),
        "es": ("vehículos", ["El {x} trabajando", "¿Cómo funciona un {x}?"],
               ["camión de bomberos", "tractor", "tren", "helicóptero"], ["vehículos", "camiones"]),
        "it": ("veicoli", ["Il {x} al lavoro", "Come funziona un {x}?"],
               ["camion dei pompieri", "trattore", "treno", "elicottero"], ["veicoli", "camion"]),
        "nl": ("voertuigen", ["De {x} aan het werk", "Hoe werkt een {x}?"],
               ["brandweerauto", "graafmachine", "trein", "tractor"], ["voertuigen", "auto"]),
    },
    "stories": {
        "ages": (2, 8, (3, 4)),
        "en": ("stories", ["Bedtime Story: {x}", "Story Time with {x}", "The Tale of {x}"],
               ["the Sleepy Bear", "the Brave Little Mouse", "the Lost Balloon", "Grandma Rabbit",
                "the Moon Fox"],
               ["stories", "bedtime", "reading", "books"]),
        "fr": ("histoires", ["Histoire du soir : {x}", "Il était une fois {x}"],
               ["le petit ours", "la souris courageuse", "le ballon perdu"], ["histoires", "contes"]),
        "de": ("Geschichten", ["Gute-Nacht-Geschichte: {x}", "Es war einmal {x}"],
               ["der kleine Bär", "die mutige Maus", "der verlorene Ballon"],
               ["geschichten", "märchen", "vorlesen"]),
        "es": ("cuentos", ["Cuento para dormir: {x}", "Érase una vez {x}"],
               ["el osito dormilón", "la ratita valiente", "el globo perdido"], ["cuentos", "historias"]),
        "it": ("storie", ["Storia della buonanotte: {x}", "C'era una volta {x}"],
               ["l'orsetto", "il topolino coraggioso", "il palloncino perduto"], ["storie", "fiabe"]),
        "nl": ("verhalen", ["Slaapverhaal: {x}", "Er was eens {x}"],
               ["een kleine beer", "een dappere muis", "een verloren ballon"], ["verhalen", "voorlezen"]),
    },
}

# Hand-written entries: titles with characters that need care on every road (apostrophe, double
# quote, percent sign, asterisk, backslash, ampersand, non-ASCII letters) and videos tied to a
# country or a religion. Fields: language, topic, title, keywords, age_min, age_max, sex,
# country_id, religon_id.
SPECIAL = [
    ("en", "numbers", "Let's Count to 20!", ["counting", "numbers"], 2, 5, "B", None, None),
    ("en", "dinosaurs", 'The "Biggest" Dinosaur Ever', ["dinosaurs", "dino"], 4, 8, "B", None, None),
    ("en", "science", "100% Fun Science Experiments", ["science", "experiments"], 6, 11, "B", None, None),
    ("en", "songs", "Twinkle Twinkle * Little Star", ["songs", "stars", "lullaby"], 0, 3, "B", None, None),
    ("en", "drawing", "Drawing Lines: \\ and / and |", ["drawing", "lines", "art"], 4, 7, "B", None, None),
    ("en", "animals", "Cats & Dogs Sing-Along", ["animals", "cats", "dogs", "songs"], 1, 5, "B", None, None),
    ("en", "colours", "Mix 'n' Match: \"Shapes\" & Colours 100% \\o/ *wow*",
     ["shapes", "colours", "colors"], 2, 5, "B", None, None),
    ("fr", "animals", "L'éléphant et la fête d'été", ["éléphant", "animaux", "été"], 2, 6, "B", None, None),
    ("de", "vehicles", "Über Brücken & Bäume – Fahrzeuge für Kinder", ["fahrzeuge", "brücken", "bäume"],
     2, 6, "B", None, None),
    ("es", "space", "¿Cuántas estrellas hay? ¡Cuéntalas!", ["estrellas", "espacio", "contar"], 4, 8, "B", None, None),
    ("it", "letters", "L'alfabeto più bello: 50% canzone, 50% gioco", ["alfabeto", "lettere", "canzoni"],
     3, 6, "B", None, None),
    ("nl", "songs", "Sinterklaas' paard \"Ozosnel\" * liedje", ["sinterklaas", "liedjes"], 2, 7, "B", 528, None),
    ("en", "songs", "Christmas Carols for Little Ones", ["christmas", "carols", "songs"], 2, 8, "B", None, 3),
    ("en", "stories", "The Story of Hanukkah", ["hanukkah", "stories", "holiday"], 4, 9, "B", None, 5),
    ("en", "stories", "What Is Eid? A Story for Kids", ["eid", "stories", "holiday"], 4, 9, "B", None, 6),
    ("en", "drawing", "Diwali Lamps: Draw and Colour", ["diwali", "drawing", "lamps"], 4, 10, "B", 356, 4),
    ("en", "cooking", "Thanksgiving Pumpkin Pie with Kids", ["thanksgiving", "cooking", "pie"], 5, 10, "B", 840, None),
    ("de", "songs", "Sankt Martin – Laternenlieder", ["laterne", "martin", "kinderlieder"], 2, 7, "B", 276, 3),
    ("fr", "cooking", "La galette des rois des petits chefs", ["galette", "cuisine", "recettes"], 5, 10, "B", 250, None),
    ("es", "songs", "Villancicos para niños", ["villancicos", "navidad", "canciones"], 2, 8, "B", None, 3),
    ("en", "vehicles", "Monster Trucks for Boys", ["trucks", "vehicles", "monster"], 5, 9, "M", None, None),
    ("en", "drawing", "Princess Crowns Craft for Girls", ["crafts", "drawing", "princess"], 4, 8, "F", None, None),
    ("en", "science", "Coding for Big Kids: Loops", ["coding", "computers", "science"], 9, 12, "B", None, None),
    ("en", "space", "How Rockets Reach Orbit", ["space", "rockets", "orbit"], 8, 12, "B", None, None),
    ("en", "songs", "Lullabies for Newborns", ["lullaby", "songs", "baby"], 0, 1, "B", None, None),
]


def make_video_id(rng, used):
    while True:
        vid = "".join(rng.choice(ID_ALPHABET) for _ in range(11))
        if vid not in used:
            used.add(vid)
            return vid


def words_of(text):
    """Lower-case words of a text, for keywords."""
    out = []
    word = []
    for ch in text.lower():
        if ch.isalnum():
            word.append(ch)
        elif word:
            out.append("".join(word))
            word = []
    if word:
        out.append("".join(word))
    return out


def keywords_for(base, extra, topic):
    seen = []
    for word in list(base) + list(extra) + [topic]:
        for part in words_of(word):
            if len(part) >= 2 and part not in STOP_WORDS and part not in seen:
                seen.append(part)
    return seen


def published(rng):
    return "%04d-%02d-%02dT%02d:%02d:%02d.000Z" % (
        rng.randint(2006, 2010), rng.randint(1, 12), rng.randint(1, 28),
        rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59))


def community(video):
    return 1 + 3 * video["count_added"] + video["count_viewed"] // 10 - 10 * video["count_flagged"]


def pick_counts(rng, video):
    added = int(rng.expovariate(1 / 9.0))
    viewed = added * rng.randint(4, 40) + rng.randint(0, 60)
    flagged = rng.choices([0, 1, 2], weights=[80, 15, 5])[0]
    video["count_added"], video["count_viewed"], video["count_flagged"] = added, viewed, flagged
    while video["count_flagged"] > 0 and community(video) <= 0:
        video["count_flagged"] -= 1


def build(rng):
    used_ids = set()
    videos = []
    titles = set()

    def add(language, topic, title, keywords, age_min, age_max, sex, country_id, religon_id):
        if title in titles:
            return
        titles.add(title)
        topic_name = TOPICS[topic][language][0]
        video = {
            "video_id": make_video_id(rng, used_ids),
            "title": title,
            "description": DESCRIPTIONS[language].format(topic=topic_name, a=age_min, b=age_max),
            "author": rng.choice(AUTHORS[language]),
            "duration": rng.randint(45, 900),
            "language": language,
            "age_min": age_min,
            "age_max": age_max,
            "sex": sex,
            "country_id": country_id,
            "religon_id": religon_id,
            "keywords": keywords,
            "content_type": "VID",
            "published": published(rng),
        }
        pick_counts(rng, video)
        videos.append(video)

    for topic, topic_data in TOPICS.items():
        low, high, (span_lo, span_hi) = topic_data["ages"]
        for language in LANGUAGES:
            _, templates, items, base_keywords = topic_data[language]
            combos = [(t, x) for t in templates for x in items]
            rng.shuffle(combos)
            wanted = 7 if language == "en" else 4
            for template, item in combos[:wanted]:
                age_min = rng.randint(low, high)
                age_max = min(12, age_min + rng.randint(span_lo, span_hi))
                sex = rng.choices(["B", "M", "F"], weights=[86, 7, 7])[0]
                country_id = rng.choice(COUNTRIES[language]) if rng.random() < 0.12 else None
                add(language, topic, template.format(x=item),
                    keywords_for(base_keywords, [item], topic), age_min, age_max, sex, country_id, None)

    for language, topic, title, keywords, age_min, age_max, sex, country_id, religon_id in SPECIAL:
        add(language, topic, title, keywords_for(keywords, [], topic), age_min, age_max, sex,
            country_id, religon_id)

    # Stable order for the seed (ids follow it), mixed so that pages hold several topics.
    rng.shuffle(videos)

    plain = [v for v in videos if v["count_flagged"] == 0]
    for video in rng.sample(plain, UNREPORTED_COUNT):
        video["count_added"] = video["count_viewed"] = video["count_flagged"] = 0
    candidates = [v for v in videos if v["count_added"] or v["count_viewed"]]
    for video in rng.sample(candidates, NEGATIVE_COUNT):
        base = 1 + 3 * video["count_added"] + video["count_viewed"] // 10
        video["count_flagged"] = base // 10 + rng.randint(1, 3)
    for video in rng.sample(videos, ZERO_DURATION_COUNT):
        video["duration"] = 0
    return videos


def check(videos):
    ids = set()
    for video in videos:
        vid = video["video_id"]
        assert len(vid) == 11 and all(c in ID_ALPHABET for c in vid) and vid not in ids, vid
        ids.add(vid)
        assert 0 <= video["age_min"] <= video["age_max"] <= 12, video
        assert video["language"] in LANGUAGES and video["sex"] in ("B", "M", "F"), video
        assert all(k == k.lower() and k for k in video["keywords"]), video
    negative = sum(1 for v in videos if community(v) <= 0)
    assert negative == NEGATIVE_COUNT, negative


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", default=os.path.join(here, "catalogue.json"))
    args = parser.parse_args()

    videos = build(random.Random(SEED))
    check(videos)
    with open(args.output, "w", encoding="utf-8", newline="\n") as out:
        json.dump({"videos": videos}, out, ensure_ascii=False, indent=1)
        out.write("\n")
    print("%s: %d videos, %d scored negatively" % (
        args.output, len(videos), sum(1 for v in videos if community(v) <= 0)), file=sys.stderr)


if __name__ == "__main__":
    main()
