# fish completion for corvalen-extract: its options, the words --progress and
# --line-end take, and file names for INPUT and OUTPUT (fish's default).
complete -c corvalen-extract -s h -l help -d 'Show the help and exit'
complete -c corvalen-extract -s V -l version -d 'Show the version and exit'
complete -c corvalen-extract -l insert -x -d 'Beginning of an INSERT statement'
complete -c corvalen-extract -l update -x -d 'Beginning of an UPDATE statement'
complete -c corvalen-extract -l delete -x -d 'Beginning of a DELETE statement'
complete -c corvalen-extract -l position -x -d 'Column where statements start, 1-based'
complete -c corvalen-extract -l separator -x -d 'Added after each statement'
complete -c corvalen-extract -l line-end -x -a 'crlf lf' -d 'What ends each record'
complete -c corvalen-extract -l progress -x -a 'auto lines none' -d 'How the progress is shown'
complete -c corvalen-extract -s q -l quiet -d 'No warnings and no progress'
complete -c corvalen-extract -l stats -d 'One line of figures at the end'
