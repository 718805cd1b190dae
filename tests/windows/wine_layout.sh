# Sourced (by sh or bash) before starting Wine: "$wine_layout" goes before
# the Wine command. Now and then (one start in a few hundred on the build
# machine) address space randomization puts a mapping where Wine's loader
# must place the shared user data, and the program ends at once with status
# 1 ("failed to map the shared user data") before any of it has run. So Wine
# starts without randomization where the system lets it (some containers
# forbid setarch -R); unquoted, the empty value adds no word.
if setarch -R true 2> /dev/null; then wine_layout="setarch -R"; else wine_layout=""; fi
