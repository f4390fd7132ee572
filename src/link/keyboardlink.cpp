// implemented with the keyboard link
