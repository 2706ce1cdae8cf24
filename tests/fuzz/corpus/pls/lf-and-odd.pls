[playlist]
File1
file2=lower
File3=x=y
 File4=space
