# fish completion for voltraned: its options and the settings pre-load file.
complete -c voltraned -l help -d 'show the help'
complete -c voltraned -l version -d 'show the version'
complete -c voltraned -a /LOADFILE -d 'load a settings pre-load file first'
