# Warnings on for every target of the project; warnings are not errors so a
# newer compiler cannot break a user's build, but main is kept free of them.
add_compile_options(-Wall -Wextra)
